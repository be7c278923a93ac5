// The frame buffer's colours and the operations that present, flash and
// clear it. The frame buffer itself is game.frame_buffer.
#pragma once

#include <cstdint>

#include "state/game_state.h"

constexpr uint8_t colour_table[16] = {0x00, 0x03, 0x1C, 0x3F, 0xE0, 0xF3, 0xF0, 0xFF,
                                      0x00, 0x03, 0x1C, 0x3F, 0xE0, 0xF3, 0xFC, 0xFF};
constexpr int32_t score_colour_cycle[5] = {15, 14, 11, 13, 10};

// The frame-buffer byte at column x of row y, counted as the rows are laid
// out (a column past 319 runs on into the next row), or nullptr where that
// falls outside the buffer. The buffer holds more rows than the 240 shown,
// so what is drawn just below them lands where no one sees it; whatever a
// state asks for, nothing lands outside the buffer. Inline: every pixel
// drawn asks for one.
inline uint8_t* frame_byte(int64_t x, int64_t y) {
  int64_t at = y * kScreenWidth + x;
  return at >= 0 && at < kFrameBufferSize ? &game.frame_buffer[at] : nullptr;
}

void present_frame();
void fill_screen(uint8_t colour);
// A pending flash fills the screen instead of presenting; double speed shows
// only the even passes.
void present_or_flash();
void clear_frame();
void clear_playfield();
