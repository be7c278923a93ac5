#include "world/terrain.h"

#include "state/game_state.h"

namespace {

struct Segment {
  int8_t rise;  // subtracted from the row after each column: +1 climbs
  int16_t run;  // columns
};

// The planet's profile, left to right from world column 0. The runs add up
// to 1608: the last flat stretch runs past column 1599 and its tail is
// overwritten by the copy of the first 320 columns.
// Kept as the game has always played.
constexpr Segment kSegments[140] = {
    {0, 19},  {1, 15},  {-1, 15}, {0, 31}, {1, 5},   {-1, 2},  {1, 5},   {-1, 2},  {1, 5},   {-1, 2},  {1, 15},
    {-1, 2},  {1, 18},  {-1, 14}, {1, 2},  {-1, 15}, {1, 2},   {-1, 16}, {0, 61},  {1, 15},  {-1, 12}, {1, 12},
    {-1, 12}, {1, 7},   {-1, 7},  {1, 2},  {-1, 5},  {0, 49},  {1, 7},   {-1, 2},  {1, 7},   {-1, 2},  {1, 7},
    {-1, 2},  {1, 14},  {-1, 2},  {1, 5},  {-1, 5},  {1, 2},   {-1, 8},  {1, 2},   {-1, 6},  {1, 2},   {-1, 10},
    {1, 2},   {-1, 11}, {0, 49},  {0, 1},  {1, 17},  {-1, 6},  {1, 5},   {-1, 5},  {1, 5},   {-1, 25}, {0, 25},
    {1, 9},   {0, 45},  {0, 1},   {1, 8},  {-1, 2},  {1, 8},   {-1, 2},  {1, 7},   {-1, 2},  {0, 18},  {0, 1},
    {1, 9},   {-1, 2},  {1, 9},   {-1, 2}, {1, 12},  {-1, 15}, {1, 2},   {-1, 15}, {1, 2},   {-1, 17}, {0, 44},
    {0, 1},   {1, 30},  {-1, 30}, {0, 74}, {0, 1},   {1, 15},  {-1, 4},  {1, 4},   {-1, 4},  {1, 4},   {-1, 10},
    {1, 25},  {-1, 2},  {1, 10},  {-1, 2}, {1, 10},  {-1, 20}, {1, 2},   {-1, 28}, {1, 4},   {-1, 4},  {0, 74},
    {0, 1},   {1, 8},   {-1, 2},  {1, 8},  {-1, 2},  {1, 15},  {-1, 2},  {1, 5},   {-1, 2},  {1, 5},   {-1, 2},
    {1, 5},   {-1, 2},  {1, 5},   {-1, 2}, {1, 5},   {-1, 2},  {1, 5},   {-1, 2},  {1, 5},   {0, 3},   {-1, 17},
    {0, 15},  {-1, 10}, {1, 2},   {-1, 8}, {0, 11},  {-1, 10}, {0, 69},  {1, 27},  {-1, 12}, {1, 12},  {-1, 2},
    {0, 15},  {1, 15},  {-1, 20}, {1, 2},  {-1, 20}, {0, 23},  {-1, 6},  {0, 33},
};

constexpr int kCopiedColumns = kTerrainColumns - kWorldWidth;

}  // namespace

void generate_terrain(GameState& g) {
  int32_t row = 218;
  int32_t ripple = 0;
  int c = 0;
  for (const Segment& segment : kSegments) {
    for (int i = 0; i < segment.run; ++i) {
      g.terrain_height[c] = row;
      g.terrain_line[c] = row - ripple;
      ++c;
      int32_t new_row = row - segment.rise;
      // Flat ground is drawn alternately on its row and the one above.
      if (new_row == row) ripple = 1 - ripple;
      row = new_row;
    }
  }
  for (int k = 0; k < kCopiedColumns; ++k) {
    g.terrain_height[kWorldWidth + k] = g.terrain_height[k];
    g.terrain_line[kWorldWidth + k] = g.terrain_line[k];
  }
}

int32_t terrain_height_at(int32_t column) {
  while (column >= kWorldWidth) column -= kWorldWidth;
  while (column < 0) column += kWorldWidth;
  return game.terrain_height[column];
}
