#include "gfx/frame_buffer.h"

#include <cstring>

#include "shell/platform.h"
#include "state/game_state.h"

void present_frame() { platform().present(game.frame_buffer); }

void fill_screen(uint8_t colour) { platform().fill(colour); }

void clear_frame() { std::memset(game.frame_buffer, 0, sizeof game.frame_buffer); }

void clear_playfield() {
  clear_frame();
  std::memset(&game.frame_buffer[kScannerDividerRow * kScreenWidth], colour_table[1], kScreenWidth);
}
