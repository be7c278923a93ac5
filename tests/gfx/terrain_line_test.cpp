#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx/frame.h"
#include "support/fresh_game.h"

namespace {

class TerrainLine : public FreshGame {
 protected:
  void SetUp() override {
    FreshGame::SetUp();
    game.planet_intact = 1;
    // A different row for every entry of a stretch, and the table's copy of
    // the first 320 columns (1600 to 1919) unlike them.
    for (int i = 0; i < kTerrainColumns; ++i) game.terrain_line[i] = i < 1600 ? 60 + i % 170 : 235 - (i - 1600) % 100;
  }
};

struct CameraCase {
  float camera;
  float wrapped;
  int first_entry;
};

TEST_F(TerrainLine, ReadsTheTableFromTheWrappedCamera) {
  const CameraCase cases[] = {
      {0.0f, 0.0f, 0},    {800.7f, 800.7f, 800},  {1600.0f, 1600.0f, 1600},  // stays: entries 1600 to 1919
      {1600.5f, 0.5f, 0}, {-0.5f, 1599.5f, 1599}, {1599.9f, 1599.9f, 1599},
  };
  for (const CameraCase& c : cases) {
    std::memset(game.frame_buffer, 0, sizeof game.frame_buffer);
    game.camera_x = c.camera;
    draw_terrain(0xE0);
    EXPECT_EQ(game.camera_x, c.wrapped) << "camera " << c.camera;
    int lit = 0;
    for (int i = 0; i < kFrameBufferSize; ++i) lit += game.frame_buffer[i] != 0;
    EXPECT_EQ(lit, 320) << "camera " << c.camera;
    for (int x = 0; x < kScreenWidth; ++x) {
      ASSERT_EQ(game.frame_buffer[game.terrain_line[c.first_entry + x] * kScreenWidth + x], 0xE0)
          << "camera " << c.camera << " column " << x;
    }
  }
}

TEST_F(TerrainLine, DestroyedPlanetHasNoTerrainInEitherPass) {
  // The last terrain drawn before the planet went, still on screen.
  game.camera_x = 1700.0f;
  for (int x = 0; x < kScreenWidth; ++x) game.frame_buffer[game.terrain_line[x] * kScreenWidth + x] = 0x77;
  game.planet_intact = 0;
  const std::vector<uint8_t> before(game.frame_buffer, game.frame_buffer + kFrameBufferSize);
  draw_frame();
  erase_frame();
  draw_terrain(0xE0);
  // Rows 0 to 49 hold the ship's scanner dots; the playfield is untouched.
  EXPECT_TRUE(std::equal(before.begin() + 51 * kScreenWidth, before.end(), game.frame_buffer + 51 * kScreenWidth));
  EXPECT_EQ(game.camera_x, 1700.0f);  // returns before the camera is wrapped
}

}  // namespace
