// Painting, erasing and status digits from the sprite sheet.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/frame_buffer.h"
#include "gfx/sprites.h"
#include "gfx/text.h"
#include "support/fresh_game.h"

namespace {

// The drawn rows as the game sets them up: 0 to 7, and 1 to 5 for the
// splinter and harrier sprites 20 to 25.
void use_game_row_limits() {
  // The sheet_pixel() and draw_sprite() tests count rows from 0, and the bottom limit is one past
  // the last drawn row: 8 means rows 0 to 7, and the 6 set below means that row 5 is the last.
  for (int s = 0; s < kSpriteCount; ++s) {
    game.sprite_top_row[s] = 0;
    game.sprite_bottom_row[s] = 8;
  }
  for (int s = 20; s <= 25; ++s) {
    game.sprite_top_row[s] = 1;
    game.sprite_bottom_row[s] = 6;
  }
}

// Sprites lie one after another, 256 bytes each, row by row; (3, 7, 15) is byte 768 + 112 + 15 =
// 895. The indices are not checked.
uint8_t& sheet_pixel(int s, int r, int c) { return game.sprite_sheet[s * 256 + r * 16 + c]; }
uint8_t& screen(int x, int y) { return game.frame_buffer[y * 320 + x]; }

class SpriteDrawing : public FreshGame {
 protected:
  void SetUp() override {
    // The base set-up goes first, and the row limits are then laid over the state it leaves.
    FreshGame::SetUp();
    use_game_row_limits();
  }
};

}  // namespace

TEST_F(SpriteDrawing, PaintsOpaquePixelsAndLeavesTheRestAlone) {
  // The background must differ from the colours painted below, since each pixel is judged by
  // whether it still holds 0x55.
  std::memset(game.frame_buffer, 0x55, sizeof game.frame_buffer);
  sheet_pixel(3, 0, 0) = 0xFC;
  sheet_pixel(3, 7, 15) = 0x1C;
  sheet_pixel(3, 8, 4) = 0xE0;  // below the drawn rows
  draw_sprite(3, 100, 60);
  EXPECT_EQ(screen(100, 60), 0xFC);
  EXPECT_EQ(screen(115, 67), 0x1C);
  EXPECT_EQ(screen(104, 68), 0x55);
  int changed = 0;
  // Counts over the whole buffer, so a stray write far from the sprite fails too. The two opaque
  // pixels in rows 0 and 7 give 2; the one in row 8 must add nothing.
  for (uint8_t pixel : game.frame_buffer) changed += pixel != 0x55;
  EXPECT_EQ(changed, 2);
}

TEST_F(SpriteDrawing, DrawnTwiceThenErasedOnceLeavesBlackWhereOpaqueOnly) {
  std::memset(game.frame_buffer, 0x03, sizeof game.frame_buffer);
  // Every third diagonal is transparent: (0, 0) and (1, 2) are holes, (0, 1) is opaque.
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 16; ++c) sheet_pixel(9, r, c) = (r + c) % 3 ? 0xF3 : 0;
  draw_sprite(9, 40, 100);
  draw_sprite(9, 40, 100);
  // Erasing writes 0 under the opaque pixels and does not bring the 0x03 background back. One
  // erase has to be enough after two draws.
  erase_sprite(9, 40, 100);
  // The window reaches 10 pixels past the left and top edges and also covers screen rows 108 to
  // 115, where sheet rows 8 to 15 would land.
  for (int y = 90; y < 120; ++y) {
    for (int x = 30; x < 70; ++x) {
      bool opaque = y >= 100 && y < 108 && x >= 40 && x < 56 && (y - 100 + x - 40) % 3 != 0;
      ASSERT_EQ(screen(x, y), opaque ? 0 : 0x03) << x << "," << y;
    }
  }
}

TEST_F(SpriteDrawing, SplintersAndHarriersTouchRowsOneToFiveOnly) {
  std::memset(game.sprite_sheet, 0xFF, sizeof game.sprite_sheet);  // every pixel opaque
  for (int sprite = 20; sprite <= 25; ++sprite) {
    std::memset(game.frame_buffer, 0, sizeof game.frame_buffer);
    draw_sprite(sprite, 50, 80);
    for (int y = 70; y < 100; ++y)
      for (int x = 40; x < 80; ++x)
        ASSERT_EQ(screen(x, y), y >= 81 && y <= 85 && x >= 50 && x < 66 ? 0xFF : 0) << sprite << ":" << x << "," << y;
    // A black screen could not show what erasing does, so the background becomes non-zero first.
    std::memset(game.frame_buffer, 0x1C, sizeof game.frame_buffer);
    erase_sprite(sprite, 50, 80);
    EXPECT_EQ(screen(50, 80), 0x1C);
    EXPECT_EQ(screen(50, 81), 0);
    EXPECT_EQ(screen(65, 85), 0);
    EXPECT_EQ(screen(50, 86), 0x1C);
  }
  std::memset(game.frame_buffer, 0, sizeof game.frame_buffer);
  draw_sprite(19, 50, 80);  // a neighbour keeps all eight rows
  EXPECT_EQ(screen(50, 80), 0xFF);
  EXPECT_EQ(screen(50, 87), 0xFF);
  EXPECT_EQ(screen(50, 88), 0);
}

// Each glyph pixel of digit d is a distinct byte, so the test can tell which
// sheet pixel landed where.
TEST_F(SpriteDrawing, DigitsComeFromTheQuadrantsOfSprites35To37) {
  // All 64 pixels of a quadrant share one value, and no two quadrants do: 64 per sprite, 32 for
  // the lower half, 16 for the right half, plus 1 so that none is 0. The upper right of sprite 36
  // gets 64 + 0 + 16 + 1 = 81.
  for (int s = 35; s <= 37; ++s)
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 16; ++c)
        sheet_pixel(s, r, c) = static_cast<uint8_t>((s - 35) * 64 + (r / 8) * 32 + (c / 8) * 16 + 1);
  // With every bit set, the mask lets the sheet values through unchanged.
  game.score_colour = 0xFF;
  // sprite, row offset, column offset for each digit
  const int where[10][3] = {{35, 0, 0}, {35, 0, 8}, {35, 8, 0}, {35, 8, 8}, {36, 0, 0},
                            {36, 0, 8}, {36, 8, 0}, {36, 8, 8}, {37, 0, 0}, {37, 0, 8}};
  for (int d = 0; d < 10; ++d) {
    set_text_cursor(d, 2);
    draw_digit(d);
    EXPECT_EQ(game.text_col, d + 1);
    uint8_t want = sheet_pixel(where[d][0], where[d][1], where[d][2]);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) ASSERT_EQ(screen(8 * d + c, 16 + r), want) << d;
  }
  EXPECT_EQ(sheet_pixel(36, 0, 8), screen(40, 16));  // 5: top-right of sprite 36
}

TEST_F(SpriteDrawing, DigitWritesTheWholeCellMaskedByTheScoreColour) {
  // The zero pixels of the glyph must replace this background: unlike a sprite, a digit has no
  // transparent pixels.
  std::memset(game.frame_buffer, 0xE0, sizeof game.frame_buffer);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) sheet_pixel(36, r, 8 + c) = (r + c) % 2 ? 0xFF : 0;  // digit 5
  game.score_colour = 0xFC;
  set_text_cursor(3, 1);
  draw_digit(5);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) ASSERT_EQ(screen(24 + c, 8 + r), (r + c) % 2 ? 0xFC : 0);
  EXPECT_EQ(screen(23, 8), 0xE0);
  EXPECT_EQ(screen(32, 8), 0xE0);
  EXPECT_EQ(screen(24, 16), 0xE0);
}

TEST_F(SpriteDrawing, CountsPastNineShowNineAndNeverReadPastTheDigits) {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) sheet_pixel(37, r, 8 + c) = 0xFF;  // digit 9
  // By the same layout 10 would be the lower left of sprite 37, left at 0, and 12 the start of
  // sprite 38, so neither can pass for the 0xFF of digit 9. 20 would fall on sprite 40, past the
  // sheet's end.
  std::memset(game.sprite_sheet + 38 * 256, 0x03, 2 * 256);        // what 10 to 19 would reach
  game.score_colour = 0xFF;
  for (int d : {10, 12, 19, 20, 99, 1000000, 2147483647}) {
    // Cleared each time, or the 9 of the previous count could pass for this one.
    std::memset(game.frame_buffer, 0, sizeof game.frame_buffer);
    set_text_cursor(0, 0);
    draw_digit(d);
    EXPECT_EQ(game.text_col, 1);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) ASSERT_EQ(screen(c, r), 0xFF) << d;
  }
}
