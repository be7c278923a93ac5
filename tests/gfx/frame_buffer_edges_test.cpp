// Whatever the state asks for, drawing stays inside the frame buffer: it
// lies inside the game state, between the keys and the sprite sheet, so a
// write past either end would change the game itself, not crash.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

#include <cstddef>

#include "gfx/frame.h"
#include "gfx/frame_buffer.h"
#include "gfx/sprites.h"
#include "gfx/test_sprites.h"
#include "gfx/text.h"
#include "support/fresh_game.h"

namespace {

constexpr int kLastRow = kFrameBufferSize / kScreenWidth;  // 281, the last row the buffer holds part of

class FrameBufferEdges : public FreshGame {
 protected:
  void SetUp() override {
    FreshGame::SetUp();
    test_sprites::install();
    for (int i = 0; i < kGlyphCount * kGlyphBytes; ++i) game.font_glyphs[i] = 0xFF;
    game.score_colour = 0x1C;
    std::memset(game.key_hit, 0x5A, sizeof game.key_hit);
    before = std::make_unique<GameState>(game);
  }

  // Every byte of the state but the frame buffer's is as it was.
  void expect_only_the_frame_buffer_changed() {
    const auto* now = reinterpret_cast<const uint8_t*>(&game);
    const auto* then = reinterpret_cast<const uint8_t*>(before.get());
    size_t start = offsetof(GameState, frame_buffer);
    size_t end = start + sizeof game.frame_buffer;
    EXPECT_EQ(std::memcmp(now, then, start), 0) << "written before the frame buffer";
    EXPECT_EQ(std::memcmp(now + end, then + end, sizeof(GameState) - end), 0) << "written after the frame buffer";
  }

  int changed_pixels() const {
    int n = 0;
    for (int i = 0; i < kFrameBufferSize; ++i) n += game.frame_buffer[i] != before->frame_buffer[i];
    return n;
  }

  std::unique_ptr<GameState> before;
};

const int kExtremes[] = {INT_MIN, INT_MIN + 1,  -1000000, -320, -16, -8,           -1,       0,
                         1,       303,          304,      319,  320, kLastRow - 7, kLastRow, kLastRow + 1,
                         1000000, INT_MAX - 15, INT_MAX};

}  // namespace

TEST_F(FrameBufferEdges, SpritesAtAnyPlaceStayInsideTheBuffer) {
  for (int x : kExtremes) {
    for (int y : kExtremes) {
      draw_sprite(8, x, y);
      erase_sprite(20, x, y);
    }
  }
  expect_only_the_frame_buffer_changed();
  EXPECT_GT(changed_pixels(), 0);
}

TEST_F(FrameBufferEdges, ASpriteOverTheBuffersEndDrawsUpToItsLastByte) {
  // Row 281 holds columns 0 to 79 only: a sprite there at column 70 keeps
  // the ten columns inside.
  draw_sprite(8, 70, kLastRow);
  for (int c = 0; c < 10; ++c) {
    EXPECT_EQ(game.frame_buffer[kLastRow * kScreenWidth + 70 + c],
              test_sprites::opaque(0, c) ? test_sprites::colour_of(8) : 0)
        << c;
  }
  EXPECT_EQ(changed_pixels(), 6);  // columns 70 to 79 of sprite row 0, every third one transparent
  expect_only_the_frame_buffer_changed();
}

TEST_F(FrameBufferEdges, ASpriteAboveTheBuffersStartDrawsOnlyItsLowerRows) {
  draw_sprite(8, 100, -7);  // sheet row 7 lands on row 0
  for (int y = 1; y < 20; ++y) EXPECT_EQ(game.frame_buffer[y * kScreenWidth + 101], 0) << y;
  EXPECT_EQ(game.frame_buffer[100], test_sprites::opaque(7, 0) ? test_sprites::colour_of(8) : 0);
  EXPECT_EQ(game.frame_buffer[101], test_sprites::colour_of(8));
  expect_only_the_frame_buffer_changed();
}

TEST_F(FrameBufferEdges, SpriteNumbersAndRowLimitsPastTheSheetDrawNothingOutsideIt) {
  for (int sprite : {INT_MIN, -1, kSpriteCount, kSpriteCount + 1, INT_MAX}) draw_sprite(sprite, 100, 100);
  EXPECT_EQ(changed_pixels(), 0);
  game.sprite_top_row[8] = INT_MIN;
  game.sprite_bottom_row[8] = INT_MAX;
  before->sprite_top_row[8] = INT_MIN;
  before->sprite_bottom_row[8] = INT_MAX;
  draw_sprite(8, 100, 100);
  // The whole 16 x 16 cell, and no more.
  int opaque = 0;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) opaque += test_sprites::opaque(r, c);
  EXPECT_EQ(changed_pixels(), opaque);
  expect_only_the_frame_buffer_changed();
}

TEST_F(FrameBufferEdges, TextAndDigitsAtAnyCursorStayInsideTheBuffer) {
  for (int col : kExtremes) {
    for (int row : kExtremes) {
      set_text_cursor(col, row);
      draw_char('A');
      set_text_cursor(col, row);
      draw_digit(7);
    }
  }
  // draw_char moved the cursor on; the last one stays as it was left.
  before->text_col = game.text_col;
  before->text_row = game.text_row;
  expect_only_the_frame_buffer_changed();
  EXPECT_GT(changed_pixels(), 0);
}

TEST_F(FrameBufferEdges, ACellOverTheBuffersEndKeepsWhatFits) {
  // Text row 35 covers pixel rows 280 to 287: rows 280 and columns 0 to 79 of 281 are inside.
  set_text_cursor(0, 35);
  draw_char('A');
  before->text_col = 1;
  before->text_row = 35;
  EXPECT_EQ(changed_pixels(), 2 * 8);
  expect_only_the_frame_buffer_changed();
}

TEST_F(FrameBufferEdges, PlainPlotsAtAnyPlaceStayInsideTheBuffer) {
  for (int x : kExtremes) {
    for (int y : kExtremes) plot(x, y, 0xE3);
  }
  plot(kFrameBufferSize - 1, 0, 0xE3);  // the last byte, reached along row 0
  EXPECT_EQ(game.frame_buffer[kFrameBufferSize - 1], 0xE3);
  expect_only_the_frame_buffer_changed();
}
