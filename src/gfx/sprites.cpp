#include "gfx/sprites.h"

#include <algorithm>
#include <string>

#include "gfx/frame_buffer.h"
#include "gfx/text.h"
#include "state/game_state.h"
#include "state/object_names.h"

namespace {

constexpr int kSpriteLines = 17;  // 16 pixel lines and a separator
constexpr int kPixelsFrom = 4;    // characters 0 to 3 of a pixel line are ignored

}  // namespace

ParseOutcome parse_sprite_sheet(std::string_view text, uint8_t* sheet) {
  LineReader lines(text);
  for (int sprite = 0; sprite < kSpriteCount; ++sprite) {
    for (int r = 0; r < kSpriteLines; ++r) {
      auto line = lines.next();
      // The separator is read and ignored, so a file whose last one is
      // missing (an editor that strips a trailing blank line) still loads.
      bool last_separator = sprite == kSpriteCount - 1 && r == kSpriteSide;
      if (!line && last_separator) break;
      if (!line) {
        return {FileError{lines.number() + 1, "the file ends here, but 680 lines are needed (40 sprites of 17 lines)"},
                {}};
      }
      if (r == kSpriteSide) continue;  // the separator
      if (line->size() < kPixelsFrom + kSpriteSide) {
        return {
            FileError{lines.number(), "a pixel line needs 20 characters (4 ignored, then 16 pixels), this one has " +
                                          std::to_string(line->size())},
            {}};
      }
      for (int c = 0; c < kSpriteSide; ++c) {
        char ch = (*line)[kPixelsFrom + static_cast<size_t>(c)];
        if (ch < '0' || ch > '?') {
          return {FileError{lines.number(), "character " + shown_char(ch) + " at column " +
                                                std::to_string(kPixelsFrom + c + 1) +
                                                " is not a pixel character '0' to '?'"},
                  {}};
        }
        sheet[sprite * kSpriteBytes + r * kSpriteSide + c] = colour_table[ch - '0'];
      }
    }
  }
  return {only_blank_lines_follow(lines, "680 lines"), {}};
}

namespace {
KeptDataFile sprite_file(kSpriteFile, kSpriteCount* kSpriteBytes, parse_sprite_sheet);
}

DataFileReport read_sprite_file() { return sprite_file.read(); }

DataFileReport check_sprite_file() { return sprite_file.check(); }

void load_sprites(uint8_t* sheet) { sprite_file.take(sheet); }

namespace {

// Calls paint(frame-buffer byte, sheet pixel) for each opaque pixel of the
// sprite's drawn rows; sheet row r lands on screen row y + r. The callers
// keep the cell on the screen; only a sprite past the sheet, rows outside
// its cell and pixels outside the frame buffer are left out.
template <typename Paint>
void for_each_opaque_pixel(int sprite, int x, int y, Paint paint) {
  if (sprite < 0 || sprite >= kSpriteCount) return;
  const uint8_t* image = game.sprite_sheet + sprite * kSpriteBytes;
  int top = std::max(game.sprite_top_row[sprite], 0);
  int bottom = std::min(game.sprite_bottom_row[sprite], kSpriteSide);
  for (int r = top; r < bottom; ++r) {
    for (int c = 0; c < kSpriteSide; ++c) {
      uint8_t pixel = image[r * kSpriteSide + c];
      if (pixel == 0) continue;
      if (uint8_t* screen = frame_byte(int64_t{x} + c, int64_t{y} + r)) paint(*screen, pixel);
    }
  }
}

}  // namespace

void draw_sprite(int sprite, int x, int y) {
  for_each_opaque_pixel(sprite, x, y, [](uint8_t& screen, uint8_t pixel) { screen = pixel; });
}

void erase_sprite(int sprite, int x, int y) {
  for_each_opaque_pixel(sprite, x, y, [](uint8_t& screen, uint8_t) { screen = 0; });
}

void draw_digit(int d) {
  // The sheet holds the figures 0 to 9 only; a count past 9 (lives or smart
  // bombs in a long game) shows as 9, so the status line never reads past
  // the digit glyphs.
  d = std::clamp(d, 0, 9);
  const uint8_t* glyph =
      game.sprite_sheet + (sprite::kDigits + d / 4) * kSpriteBytes + 8 * ((d / 2) % 2) * kSpriteSide + 8 * (d % 2);
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      if (uint8_t* pixel = text_cell_byte(c, r))
        *pixel = static_cast<uint8_t>(glyph[r * kSpriteSide + c] & game.score_colour);
    }
  }
  advance_text_cursor();
}
