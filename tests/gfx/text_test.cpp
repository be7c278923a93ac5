// Characters, strings, numbers and the status line in 8 x 8 text cells.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gfx/frame_buffer.h"
#include "gfx/text.h"
#include "support/fresh_game.h"

namespace {

// Nothing stops x at 319: (320, 24) is the same byte as (0, 25), which the test of text past the
// last column relies on.
uint8_t& screen(int x, int y) { return game.frame_buffer[y * 320 + x]; }

// Digit d's glyph: a 1-pixel mark at column d (d < 8) of row d % 8 of its
// quadrant, so each drawn cell tells which digit it shows.
void mark_digits() {
  for (int d = 0; d < 10; ++d) {
    // Four digits to a sprite, two across and two down: 6 is in sprite 36 with r0 = 8 and c0 = 0.
    // The mark itself is at row d % 8 and column d / 8 of the quadrant, so 7 has row 7, column 0,
    // and 9 has row 1, column 1.
    int sprite = 35 + d / 4, r0 = 8 * ((d / 2) % 2), c0 = 8 * (d % 2);
    game.sprite_sheet[sprite * 256 + (r0 + d % 8) * 16 + c0 + d / 8] = 0xFF;
  }
}

// The digit shown in text cell (col, row), or -1 if it is none of them.
int digit_in_cell(int col, int row) {
  // A digit matches only if its mark is lit and the other 63 pixels are 0. The marks differ, so at
  // most one digit can match, and a cell with leftover background matches none. Any non-zero value
  // counts as lit, whatever the score colour.
  int found = -1;
  for (int d = 0; d < 10; ++d) {
    bool match = true;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        match = match && ((screen(8 * col + c, 8 * row + r) != 0) == (r == d % 8 && c == d / 8));
    if (match) found = d;
  }
  return found;
}

std::string digits_in_cells(int from, int count, int row) {
  std::string shown;
  for (int col = from; col < from + count; ++col) {
    int d = digit_in_cell(col, row);
    // An unknown cell becomes '?', so the string keeps one character per cell and a failure shows
    // which cell is wrong.
    shown += d < 0 ? '?' : static_cast<char>('0' + d);
  }
  return shown;
}

class Text : public FreshGame {
 protected:
  void SetUp() override {
    FreshGame::SetUp();
    // Digits are masked by this colour; at 0 the marks would vanish and no digit could be
    // recognised.
    game.score_colour = colour_table[15];
    mark_digits();
  }
};

}  // namespace

TEST_F(Text, DrawCharCopiesAllSixtyFourPixelsAndAdvances) {
  // A glyph is 64 bytes, row by row, found by its character code: 'K' is 75, so it starts at byte
  // 4800.
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) game.font_glyphs['K' * 64 + r * 8 + c] = r == c ? 0xFF : 0;
  std::memset(game.frame_buffer, 0x1C, sizeof game.frame_buffer);
  set_text_cursor(39, 29);
  draw_char('K');
  // The cursor moves on to column 40, past the edge, and does not wrap to the next row.
  EXPECT_EQ(game.text_col, 40);
  EXPECT_EQ(game.text_row, 29);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) ASSERT_EQ(screen(312 + c, 232 + r), r == c ? 0xFF : 0);
  EXPECT_EQ(screen(311, 232), 0x1C);
  EXPECT_EQ(screen(312, 231), 0x1C);
}

TEST_F(Text, SpacesClearTheirCells) {
  std::memset(game.frame_buffer, 0xF3, sizeof game.frame_buffer);
  set_text_cursor(5, 10);
  // A space is drawn like any other glyph: its zero pixels are copied over the background, not
  // skipped. Three cells from column 5 cover x = 40 to 63.
  draw_text("   ");
  EXPECT_EQ(game.text_col, 8);
  for (int y = 76; y < 92; ++y)
    for (int x = 36; x < 68; ++x) {
      bool cleared = y >= 80 && y < 88 && x >= 40 && x < 64;
      ASSERT_EQ(screen(x, y), cleared ? 0 : 0xF3) << x << "," << y;
    }
}

TEST_F(Text, TextRunsOnPastTheLastColumnWithoutWrapping) {
  game.font_glyphs['Q' * 64] = 0xFF;
  set_text_cursor(39, 3);
  draw_text("QQ");
  EXPECT_EQ(screen(312, 24), 0xFF);
  EXPECT_EQ(screen(0, 25), 0xFF);  // cell 40 of row 3 starts where row 25 begins
  EXPECT_EQ(game.text_col, 41);
}

TEST_F(Text, CodesOutsideTheFontDrawABlankCell) {
  // Every glyph but that of code 0 is solid, so a code outside the font that fetched some other
  // glyph would light its cell.
  std::memset(game.font_glyphs, 0xFF, sizeof game.font_glyphs);
  std::memset(game.font_glyphs, 0, 64);  // code 0 blank
  std::memset(game.frame_buffer, 0x1C, sizeof game.frame_buffer);
  set_text_cursor(0, 0);
  draw_text("\xC8");
  draw_char(-5);
  EXPECT_EQ(game.text_col, 2);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(screen(x, 3), 0);
}

struct NumberCase {
  int n;
  const char* shown;
  friend void PrintTo(const NumberCase& number, std::ostream* out) { *out << number.n; }
};

// Text already brings in the gtest base class, so the parameter comes through WithParamInterface;
// TestWithParam would add that base a second time.
class Numbers : public Text, public testing::WithParamInterface<NumberCase> {};

TEST_P(Numbers, SixDigitsWithLeadingZeros) {
  set_text_cursor(2, 4);
  draw_number(GetParam().n);
  EXPECT_EQ(game.text_col, 8);
  EXPECT_EQ(digits_in_cells(2, 6, 4), GetParam().shown);
}

// Negative numbers show as 0, and numbers too long for six digits as 999999.
INSTANTIATE_TEST_SUITE_P(Cases, Numbers,
                         testing::Values(NumberCase{1234, "001234"}, NumberCase{0, "000000"},
                                         NumberCase{999999, "999999"}, NumberCase{100000, "100000"},
                                         NumberCase{90807, "090807"}, NumberCase{-150, "000000"},
                                         NumberCase{1000000, "999999"}, NumberCase{123456789, "999999"}));

TEST_F(Text, StatusLineShowsScoreLivesAndSmartBombsInTheirCells) {
  std::memset(game.frame_buffer, 0x03, 8 * 320);
  game.score = 4567;
  game.lives = 3;
  game.smart_bombs = 12;
  draw_status();
  EXPECT_EQ(digits_in_cells(14, 6, 0), "004567");
  EXPECT_EQ(digit_in_cell(21, 0), 3);
  EXPECT_EQ(digit_in_cell(23, 0), 9);  // a count past 9 shows 9
  // The cells beside and between the numbers must keep the background, sampled here in one pixel
  // column over all eight rows.
  for (int cell : {13, 20, 22, 24})
    for (int r = 0; r < 8; ++r) ASSERT_EQ(screen(8 * cell + 3, r), 0x03) << cell;
  EXPECT_EQ(game.text_col, 24);
  EXPECT_EQ(game.text_row, 0);
}

TEST_F(Text, ScoreColourStepsOnThe15thDrawingThenEvery16th) {
  // After call n, score_colour is the colour the next call draws in.
  struct Step {
    int after_call;
    uint8_t colour;
  };
  // The colour changes on calls 15, 31, 47, 63, 79 and 95, where the call number leaves 15 when
  // divided by 16. Five colours take turns, so call 79 is back at 0xFF. The entries for 14, 30, 46
  // and 78 check that it does not change early.
  const Step steps[] = {{1, 0xFF},  {14, 0xFF}, {15, 0xFC}, {30, 0xFC}, {31, 0x3F}, {46, 0x3F},
                        {47, 0xF3}, {63, 0x1C}, {78, 0x1C}, {79, 0xFF}, {95, 0xFC}};
  int calls = 0;
  for (const Step& step : steps) {
    while (calls < step.after_call) {
      // Saved first because draw_status() may change it. The leading score digit is 0, whose mark
      // is the top left pixel of cell 14, so that pixel shows the colour used.
      uint8_t before = static_cast<uint8_t>(game.score_colour);
      draw_status();
      ++calls;
      // The digits of a call are drawn before its colour step.
      ASSERT_EQ(screen(8 * 14, 0), before) << "call " << calls;
    }
    EXPECT_EQ(game.score_colour, step.colour) << "after call " << calls;
    EXPECT_EQ(game.status_counter, calls);
  }
}
