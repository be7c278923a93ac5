// The planet's fixed profile and the wrapped ground lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "support/fresh_game.h"
#include "world/terrain.h"

namespace {

class Terrain : public FreshGame {
 protected:
  void SetUp() override {
    FreshGame::SetUp();
    generate_terrain();
  }
};

}  // namespace

TEST_F(Terrain, NamedColumns) {
  struct Column {
    int c, height, line;
  };
  const Column columns[] = {
      {0, 218, 218},  {1, 218, 217},   {18, 218, 218},  // the flat start, rippled
      {19, 218, 217}, {20, 217, 216},  {33, 204, 203},  // the first climb, drawn a row above
      {576, 228, -1}, {1276, 171, -1}, {1599, 218, 217}, {1600, 218, 218},
  };
  for (const Column& col : columns) {
    EXPECT_EQ(game.terrain_height[col.c], col.height) << "column " << col.c;
    if (col.line >= 0) {
      EXPECT_EQ(game.terrain_line[col.c], col.line) << "column " << col.c;
    }
  }
  for (int c = 0; c <= 18; ++c) EXPECT_EQ(game.terrain_line[c], c % 2 ? 217 : 218) << c;
  for (int c = 19; c <= 33; ++c) {
    EXPECT_EQ(game.terrain_height[c], 218 - (c - 19)) << c;
    EXPECT_EQ(game.terrain_line[c], 217 - (c - 19)) << c;
  }
}

TEST_F(Terrain, RowsStayWithinTheirRangeAndTheLineRipplesByOneAtMost) {
  auto [low, high] = std::minmax_element(game.terrain_height, game.terrain_height + 1600);
  EXPECT_EQ(*low, 171);
  EXPECT_EQ(*high, 228);
  auto [line_low, line_high] = std::minmax_element(game.terrain_line, game.terrain_line + 1600);
  EXPECT_EQ(*line_low, 170);
  EXPECT_EQ(*line_high, 228);
  for (int c = 0; c < 1920; ++c) {
    int ripple = game.terrain_height[c] - game.terrain_line[c];
    ASSERT_TRUE(ripple == 0 || ripple == 1) << c;
    if (c > 0) {
      ASSERT_LE(std::abs(game.terrain_height[c] - game.terrain_height[c - 1]), 1) << c;
    }
  }
}

TEST_F(Terrain, TheLastColumnsRepeatTheFirst320) {
  for (int c = 0; c < 320; ++c) {
    ASSERT_EQ(game.terrain_height[1600 + c], game.terrain_height[c]) << c;
    ASSERT_EQ(game.terrain_line[1600 + c], game.terrain_line[c]) << c;
  }
}

TEST_F(Terrain, HeightLookupWrapsAroundTheWorld) {
  for (int column : {0, 1600, -1600, 3200}) EXPECT_EQ(terrain_height_at(column), 218) << column;
  EXPECT_EQ(terrain_height_at(-1), game.terrain_height[1599]);
  EXPECT_EQ(terrain_height_at(-1), 218);
  EXPECT_EQ(terrain_height_at(576 + 1600), 228);
  EXPECT_EQ(terrain_height_at(1276 - 3200), 171);
  for (int column = -3300; column < 4900; column += 7)
    ASSERT_EQ(terrain_height_at(column), game.terrain_height[((column % 1600) + 1600) % 1600]) << column;
}

TEST_F(Terrain, BuildingTwiceGivesTheSameArrays) {
  int32_t height[1920], line[1920];
  std::memcpy(height, game.terrain_height, sizeof height);
  std::memcpy(line, game.terrain_line, sizeof line);
  std::memset(game.terrain_height, 0x7F, sizeof game.terrain_height);
  std::memset(game.terrain_line, 0x7F, sizeof game.terrain_line);
  generate_terrain();
  EXPECT_EQ(std::memcmp(height, game.terrain_height, sizeof height), 0);
  EXPECT_EQ(std::memcmp(line, game.terrain_line, sizeof line), 0);
}

// The ground row where each tenth segment of the profile begins, worked out
// by hand from the segment table: a segment changed anywhere in the middle
// moves every row after it.
TEST_F(Terrain, EveryTenthSegmentStartsWhereTheTableLeadsIt) {
  struct Start {
    int segment, column, row;
  };
  const Start starts[] = {
      {1, 0, 218},      {11, 101, 209},   {21, 261, 204},   {31, 376, 214},   {41, 430, 198},
      {51, 536, 208},   {61, 666, 213},   {71, 726, 188},   {81, 894, 219},   {91, 1037, 191},
      {101, 1192, 219}, {111, 1243, 188}, {121, 1279, 171}, {131, 1460, 199}, {140, 1575, 218},
  };
  for (const Start& s : starts) EXPECT_EQ(game.terrain_height[s.column], s.row) << "segment " << s.segment;
}

// Sums over the 1600 columns of the profile, plain and weighted by the
// column, from the same hand-worked table: a segment swapped with its
// neighbour, or one row off anywhere, changes them.
TEST_F(Terrain, TheWholeProfileSumsAsTheTableGives) {
  int64_t height = 0, line = 0, height_by_column = 0, line_by_column = 0;
  for (int c = 0; c < kWorldWidth; ++c) {
    height += game.terrain_height[c];
    line += game.terrain_line[c];
    height_by_column += int64_t{c} * game.terrain_height[c];
    line_by_column += int64_t{c} * game.terrain_line[c];
  }
  EXPECT_EQ(height, 331067);
  EXPECT_EQ(line, 330376);
  EXPECT_EQ(height_by_column, 262045152);
  EXPECT_EQ(line_by_column, 261461874);
}
