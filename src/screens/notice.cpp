/*
 * Shows a line of text over a given frame by borrowing the game's frame buffer and text cursor,
 * then putting both back.
 */
#include "screens/notice.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "gfx/frame_buffer.h"
#include "gfx/text.h"
#include "state/game_state.h"

namespace {

// Below the play's own centred messages and the pause.
constexpr int kNoticeRow = 24;

}  // namespace

void present_with_notice(const uint8_t* last_frame, const char* text) {
  // Allocated on the first call and reused by later ones.
  static auto frame = std::make_unique<uint8_t[]>(kFrameBufferSize);
  std::memcpy(frame.get(), game.frame_buffer, kFrameBufferSize);
  std::memcpy(game.frame_buffer, last_frame, kScreenWidth * kScreenHeight);
  int col = game.text_col;
  int row = game.text_row;
  int length = static_cast<int>(std::strlen(text));
  // Ten characters start at column 15; 40 or more start at column 0.
  set_text_cursor(std::max(0, 20 - length / 2), kNoticeRow);
  draw_text(text);
  present_frame();
  // Must follow present_frame, or the notice would be gone before it is shown.
  std::memcpy(game.frame_buffer, frame.get(), kFrameBufferSize);
  game.text_col = col;
  game.text_row = row;
}
