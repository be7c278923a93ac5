#include "gfx/text.h"

#include <cstring>
#include <limits>
#include <string>

#include "gfx/frame_buffer.h"
#include "gfx/sprites.h"
#include "state/game_state.h"

namespace {

constexpr int kFirstCode = 32;
constexpr int kLastCode = 127;
constexpr int kRowsFrom = 2;  // characters 0 and 1 of a glyph line are ignored

// -1 for anything but '0'-'9' and upper-case 'A'-'F': a lower-case digit
// counts as 0 like any other character. Kept as the game has always played.
int hex_digit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

}  // namespace

ParseOutcome parse_font(std::string_view text, uint8_t* glyphs) {
  std::memset(glyphs, 0, kGlyphCount * kGlyphBytes);
  ParseOutcome outcome;
  int odd_lines = 0;
  LineReader lines(text);
  for (int ch = kFirstCode; ch <= kLastCode; ++ch) {
    auto line = lines.next();
    if (!line) {
      outcome.error = {lines.number() + 1, "the file ends here, but 96 lines are needed (character codes 32 to 127)"};
      return outcome;
    }
    if (line->size() < kRowsFrom + 16) {
      outcome.error = {lines.number(),
                       "a glyph line needs 18 characters (2 ignored, then 8 pairs of hex digits), this one has " +
                           std::to_string(line->size())};
      return outcome;
    }
    bool odd = false;
    for (int j = 0; j < 8; ++j) {
      int value = 0;
      for (int k = 0; k < 2; ++k) {
        char digit_char = (*line)[kRowsFrom + static_cast<size_t>(2 * j + k)];
        int digit = hex_digit(digit_char);
        if (digit < 0) {
          if (!outcome.warning) {
            outcome.warning = {lines.number(), "character " + shown_char(digit_char) + " at column " +
                                                   std::to_string(kRowsFrom + 2 * j + k + 1) +
                                                   " is not a hex digit 0-9 or A-F; it counts as 0"};
          }
          odd = true;
          digit = 0;
        }
        value = 16 * value + digit;
      }
      for (int k = 0; k < 8; ++k) {
        if (value & (128 >> k)) glyphs[ch * kGlyphBytes + j * 8 + k] = colour_table[15];
      }
    }
    odd_lines += odd;
  }
  if (odd_lines > 1) outcome.warning->what += " (" + std::to_string(odd_lines) + " lines have such characters)";
  outcome.error = only_blank_lines_follow(lines, "96 lines");
  return outcome;
}

namespace {
KeptDataFile font_file(kFontFile, kGlyphCount* kGlyphBytes, parse_font);
}

DataFileReport read_font_file() { return font_file.read(); }

DataFileReport check_font_file() { return font_file.check(); }

void load_font() { font_file.take(game.font_glyphs); }

void set_text_cursor(int col, int row) {
  game.text_col = col;
  game.text_row = row;
}

void advance_text_cursor() {
  // A cursor from a replay's state may sit at the largest column: it stays
  // there (off the buffer, so nothing is drawn) rather than overflow.
  if (game.text_col < std::numeric_limits<int32_t>::max()) game.text_col += 1;
}

void draw_char(int ch) {
  // The game draws only codes 0 to 127; anything else is a blank cell
  // rather than a read past the font.
  if (ch < 0 || ch >= kGlyphCount) ch = 0;
  const uint8_t* glyph = game.font_glyphs + ch * kGlyphBytes;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      if (uint8_t* pixel = text_cell_byte(c, r)) *pixel = glyph[r * 8 + c];
    }
  }
  advance_text_cursor();
}

void draw_text(const char* text) {
  for (; *text != '\0'; ++text) draw_char(static_cast<unsigned char>(*text));
}

void draw_number(int n) {
  // Six places only: a score past 999999 stays at 999999 rather than showing
  // a wrong leading figure.
  if (n > 999999) n = 999999;
  for (int place = 100000; place >= 1; place /= 10) {
    int digit = 0;
    while (n >= place) {
      n -= place;
      ++digit;
    }
    draw_digit(digit);
  }
}

void draw_status() {
  set_text_cursor(14, 0);
  draw_number(game.score);
  game.text_col += 1;
  draw_digit(game.lives);
  game.text_col += 1;
  draw_digit(game.smart_bombs);
  game.status_counter += 1;
  // Every 16th call, the first time on the 15th, not the 16th.
  // Kept as the game has always played.
  if ((game.status_counter & 15) == 15) {
    game.score_colour_index += 1;
    if (game.score_colour_index == 5) game.score_colour_index = 0;
    game.score_colour = colour_table[score_colour_cycle[game.score_colour_index]];
  }
}
