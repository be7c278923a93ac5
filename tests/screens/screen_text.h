// Reading text back from a frame: a cell shows a character when its 64
// pixels are that glyph of the font in force, set pixels in the given colour
// and blank ones black.
#pragma once

#include <cstdint>
#include <string>

#include "gfx/frame_buffer.h"
#include "state/game_state.h"

namespace screen_text {

inline bool cell_shows(const uint8_t* frame, int col, int row, char ch, uint8_t colour = colour_table[15]) {
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      uint8_t glyph = game.font_glyphs[static_cast<unsigned char>(ch) * kGlyphBytes + r * 8 + c];
      uint8_t want = glyph ? colour : 0;
      if (frame[(row * 8 + r) * kScreenWidth + col * 8 + c] != want) return false;
    }
  }
  return true;
}

inline bool shows(const uint8_t* frame, int col, int row, const std::string& text, uint8_t colour = colour_table[15]) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (!cell_shows(frame, col + static_cast<int>(i), row, text[i], colour)) return false;
  }
  return true;
}

inline bool shows(int col, int row, const std::string& text) { return shows(game.frame_buffer, col, row, text); }

// True when every character of the text has a glyph with set pixels, so a
// check against it cannot pass on a blank font.
inline bool font_draws(const std::string& text) {
  for (char ch : text) {
    if (ch == ' ') continue;
    bool any = false;
    for (int i = 0; i < kGlyphBytes; ++i)
      any |= game.font_glyphs[static_cast<unsigned char>(ch) * kGlyphBytes + i] != 0;
    if (!any) return false;
  }
  return true;
}

// A font made up for tests: every printable glyph different (its code in
// the top row's bits), the space blank.
inline void install_test_font() {
  for (int ch = 33; ch < 128; ++ch) {
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        bool set = r == 0 ? (c == 7 || ((ch >> c) & 1)) : (r + c + ch) % 2 == 0;
        game.font_glyphs[ch * kGlyphBytes + r * 8 + c] = set ? colour_table[15] : 0;
      }
    }
  }
}

}  // namespace screen_text
