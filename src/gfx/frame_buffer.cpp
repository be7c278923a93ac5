/*
 * Hands game.frame_buffer to the platform for display, or a single colour while a flash counts
 * down, and clears the buffer.
 */
#include "gfx/frame_buffer.h"

#include <cstring>

#include "platform/platform.h"
#include "state/game_state.h"

void present_frame() { platform().present(game.frame_buffer); }

void fill_screen(uint8_t colour) { platform().fill(colour); }

void present_or_flash() {
  if (game.flash_timer > 0) {
    fill_screen(static_cast<uint8_t>(game.flash_colour));
    // A timer of 3 gives three filled passes, odd double-speed ones included.
    game.flash_timer -= 1;
  } else if (game.speed_mode == 1 && (game.frame_counter & 1) != 0) {
    // Double speed: the odd passes are not shown.
  } else {
    present_frame();
  }
}

void clear_frame() { std::memset(game.frame_buffer, 0, sizeof game.frame_buffer); }

void clear_playfield() {
  // Clearing comes first, or it would wipe the divider row.
  clear_frame();
  std::memset(&game.frame_buffer[kScannerDividerRow * kScreenWidth], colour_table[1], kScreenWidth);
}
