/*
 * Runs the draw and erase passes over the global game state and compares the frame buffer before
 * and after. Each test starts from a fresh state with the test sprite sheet installed, places
 * objects, shots, particles, lasers or awards straight in their slot arrays, and calls draw_frame.
 * Snapshots of the buffer then give the set of changed pixels, while the sprite colours tell which
 * sprite is on top. erase_frame works from the same state as the draw before it, so the tests
 * leave the positions alone between the two and expect the earlier picture back exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "gfx/frame.h"
#include "gfx/frame_buffer.h"
#include "gfx/test_sprites.h"
#include "support/fresh_game.h"

namespace {

using Pixel = std::pair<int, int>;  // column, row
using Frame = std::vector<uint8_t>;

constexpr int kPlayfieldTop = 51;

Frame snapshot() { return Frame(game.frame_buffer, game.frame_buffer + kFrameBufferSize); }

uint8_t pixel(int x, int y) { return game.frame_buffer[y * kScreenWidth + x]; }

// Pixels that differ from the snapshot, from first_row down. Passing kPlayfieldTop leaves out the
// scanner above, where the ship's dots change with every draw that is not resting.
std::set<Pixel> changed_since(const Frame& before, int first_row = 0) {
  std::set<Pixel> changed;
  for (int i = first_row * kScreenWidth; i < kFrameBufferSize; ++i) {
    if (game.frame_buffer[i] != before[i]) changed.insert({i % kScreenWidth, i / kScreenWidth});
  }
  return changed;
}

struct Box {
  int left, top, right, bottom;  // inclusive
  bool operator==(const Box&) const = default;
};

// The smallest box around every non-black pixel of the playfield rows.
std::optional<Box> playfield_bounds() {
  std::optional<Box> box;
  // The division drops the partly filled row at the buffer's end, so pixel() is asked only for
  // whole rows.
  for (int y = kPlayfieldTop; y < kFrameBufferSize / kScreenWidth; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (!pixel(x, y)) continue;
      if (!box) box = Box{x, y, x, y};
      box->left = std::min(box->left, x);
      box->right = std::max(box->right, x);
      box->top = std::min(box->top, y);
      box->bottom = std::max(box->bottom, y);
    }
  }
  return box;
}

// Slots start zeroed, so fields not given here are 0. The sprite drawn is sprite + frame: 14 with
// frame 1 shows the colour of sprite 15.
ObjectSlot object_at(float x, float y, int sprite, int frame, uint8_t colour, bool active = true) {
  ObjectSlot o{};
  o.x = x;
  o.y = y;
  o.active = active;
  o.sprite = sprite;
  o.frame = frame;
  o.colour = colour;
  return o;
}

class FramePasses : public FreshGame {
 protected:
  void SetUp() override {
    FreshGame::SetUp();
    test_sprites::install();
    game.planet_intact = 1;
    game.ground_colour = colour_table[4];
    for (int& row : game.terrain_line) row = 200;
    for (int& gap : game.laser_gap) gap = 1;
    game.ship_sprite = 2;
    game.ship_x = 40.0f;
    game.ship_y = 100.0f;
  }

  // Ship and terrain out of the way, for tests of one kind of thing.
  void hide_ship_and_terrain() {
    // This changes the installed sheet, so it must come after test_sprites::install(). The ship is
    // still drawn, but from an empty sprite; its two scanner dots remain.
    std::memset(&game.sprite_sheet[0], 0, kSpriteBytes);  // sprite 0 transparent, as the game's
    game.ship_sprite = 0;
    game.planet_intact = 0;
  }
};

// Everything that moves, many of them overlapping, some at the edges of
// what is drawn.
void crowd_the_world(unsigned seed) {
  // The generator is seeded only from the argument, so a seed named in a failure message brings
  // back the same world.
  std::mt19937 rng(seed);
  auto real = [&](double lo, double hi) {
    return static_cast<float>(std::uniform_real_distribution<double>(lo, hi)(rng));
  };
  auto whole = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Both ends of the drawing window, 0 and 304, and the scanner's wrap, where 960 is still ahead
  // of the camera and 961 is behind it. The first seven object slots take these in turn.
  const float edge_x[] = {0.0f, 0.5f, 303.9f, 304.0f, 960.0f, 961.0f, 1600.0f};

  game.camera_x = real(0, 1600);
  for (int& row : game.terrain_line) row = whole(60, 235);
  game.ship_x = real(0, 300);
  game.ship_y = real(51, 231);
  game.ship_sprite = whole(0, 1) ? 2 : 5;
  game.ship_frame = whole(0, 2);
  for (int i = 0; i < kObjectSlots; ++i) {
    ObjectSlot& o = game.object_table[i];
    o.active = whole(0, 9) < 8;
    o.x = i < 7 ? edge_x[i] : (whole(0, 1) ? real(0, 320) : real(0, 1600));
    o.y = real(51, 231);
    o.sprite = whole(8, 26);
    o.frame = whole(0, 2);
    o.colour = static_cast<uint8_t>(whole(1, 255));
  }
  for (int i = 0; i < kShotSlots; ++i) {
    game.shot_active[i] = whole(0, 3) != 0;
    // The ranges for shots and particles run past the playfield on all sides, so some are clipped,
    // and erasing must clip them the same way.
    game.shot_x[i] = real(-3, 323);
    game.shot_y[i] = real(45, 242);
  }
  for (int i = 0; i < kParticleSlots; ++i) {
    game.particle_active[i] = whole(0, 3) != 0;
    game.particle_x[i] = real(-3, 323);
    game.particle_y[i] = real(45, 242);
    game.particle_colour[i] = static_cast<uint8_t>(whole(1, 255));
  }
  for (int i = 0; i < kLaserSlots; ++i) {
    game.laser_active[i] = whole(0, 1);
    game.laser_x[i] = whole(0, 319);
    game.laser_y[i] = whole(51, 237);
    game.laser_dx[i] = whole(0, 1) ? 8 : -8;
  }
  game.laser_colour = static_cast<uint8_t>(whole(1, 255));
  for (int i = 0; i < kAwardSlots; ++i) {
    game.award_active[i] = 1;
    game.award_x[i] = i == 0 ? 303.9f : real(0, 400);
    game.award_y[i] = real(51, 231);
    game.award_sprite[i] = whole(0, 1) ? 29.0f : 32.0f;
    game.award_frame[i] = static_cast<float>(whole(0, 2));
  }
}

TEST_F(FramePasses, EraseAfterDrawLeavesTheFrameAsItWas) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    crowd_the_world(seed);
    clear_playfield();
    // What stays between passes: a status line over the scanner's top rows.
    for (int i = 0; i < 8 * kScreenWidth; ++i) game.frame_buffer[i] = static_cast<uint8_t>(i % 7 ? 0 : 0x3F);
    // Taken after the status pattern is in rows 0 to 7, so the erase must leave that alone. No dot
    // falls there: the crowd's smallest y is 51, and 51 / 5 is scanner row 10.
    const Frame before = snapshot();
    draw_frame();
    // At least the terrain line, the ship and a crowd of sprites were drawn.
    EXPECT_GT(changed_since(before).size(), 1500u) << "seed " << seed;
    erase_frame();
    // Compared as a bool, so that a failure reports a count of pixels and not the contents of two
    // buffers.
    EXPECT_TRUE(snapshot() == before) << "seed " << seed << ": " << changed_since(before).size() << " pixels differ";
  }
}

TEST_F(FramePasses, LaterStepsPaintOverEarlierOnes) {
  // Everything below covers the pixel (100, 120): sheet pixel (1, 0) of each
  // sprite is opaque.
  const Pixel p{100, 120};
  struct Layer {
    const char* what;
    void (*place)();
    uint8_t colour;
  };
  // The layers add up: each one stays in place when the next is added, so every step must beat all
  // the earlier ones. Slot 11 covers slot 10, so objects are painted in slot order. The shot
  // truncates to (99, 119) and is 2 x 2, so its lower right pixel is the one tested.
  const Layer layers[] = {
      {"ship",
       [] {
         game.ship_x = 100.0f;
         game.ship_y = 119.0f;
       },
       test_sprites::colour_of(2)},
      {"terrain", [] { game.terrain_line[100] = 120; }, colour_table[4]},
      {"object", [] { game.object_table[10] = object_at(100.0f, 119.0f, 8, 0, 0x1C); }, test_sprites::colour_of(8)},
      {"later object", [] { game.object_table[11] = object_at(100.0f, 119.0f, 14, 1, 0x1C); },
       test_sprites::colour_of(15)},
      {"shot",
       [] {
         game.shot_active[3] = 1;
         game.shot_x[3] = 99.5f;
         game.shot_y[3] = 119.5f;
       },
       colour_table[15]},
      {"particle",
       [] {
         game.particle_active[7] = 1;
         game.particle_x[7] = 100.2f;
         game.particle_y[7] = 120.9f;
         game.particle_colour[7] = 0x55;
       },
       0x55},
      // Head at 96 moving left, the ship's centre at 108: drawn over 96 to 101.
      {"laser",
       [] {
         game.laser_active[0] = 1;
         game.laser_x[0] = 96;
         game.laser_y[0] = 120;
         game.laser_dx[0] = -8;
         game.laser_colour = 0x66;
       },
       0x66},
      {"award",
       [] {
         game.award_active[2] = 1;
         game.award_x[2] = 100.0f;
         game.award_y[2] = 119.0f;
         game.award_sprite[2] = 29.0f;
         game.award_frame[2] = 2.0f;
       },
       test_sprites::colour_of(31)},
  };
  // Until their layers come, the ship and the terrain are elsewhere.
  game.ship_x = 200.0f;
  // The terrain line leaves the tested pixel free until its own layer moves it to row 120.
  game.terrain_line[100] = 230;
  for (const Layer& layer : layers) {
    layer.place();
    // Without this, a colour left from the previous round could pass for this one's.
    clear_frame();
    draw_frame();
    EXPECT_EQ(pixel(p.first, p.second), layer.colour) << layer.what << " should be on top";
  }
}

struct WindowCase {
  float x;
  int column;  // -1: not drawn
};

TEST_F(FramePasses, SpritesAreDrawnOnlyStrictlyBetween0And304) {
  // The window is tested on the float, before truncation: 0.5 is drawn at column 0, yet 0.0 is not
  // drawn at all. nextafter gives the largest float below 304. At column 303 a sprite 16 wide ends
  // at 318, still on the screen.
  const WindowCase cases[] = {
      {0.0f, -1},   {0.5f, 0},   {1.0f, 1},     {303.9f, 303}, {std::nextafter(304.0f, 0.0f), 303},
      {304.0f, -1}, {-0.5f, -1}, {1600.0f, -1},
  };
  for (const WindowCase& c : cases) {
    for (bool award : {false, true}) {
      // Resets the frame buffer and the sprite sheet along with the rest, so the sheet has to be
      // installed again before sprite 0 is blanked.
      game = GameState{};
      test_sprites::install();
      hide_ship_and_terrain();
      if (award) {
        game.award_active[4] = 1;
        game.award_x[4] = c.x;
        game.award_y[4] = 140.0f;
        game.award_sprite[4] = 32.0f;
        game.award_frame[4] = 1.0f;
      } else {
        game.object_table[30] = object_at(c.x, 140.0f, 14, 2, 0xF3);
      }
      draw_frame();
      std::optional<Box> drawn = playfield_bounds();
      SCOPED_TRACE(testing::Message() << (award ? "award" : "object") << " at x " << c.x);
      if (c.column < 0) {
        EXPECT_FALSE(drawn.has_value());
      } else {
        ASSERT_TRUE(drawn.has_value());
        EXPECT_EQ(*drawn, (Box{c.column, 140, c.column + 15, 147}));
        // The sprite's top left pixel is transparent, so the colour is read one column to the
        // right. The numbers are 32 + 1 for the award and 14 + 2 for the object.
        EXPECT_EQ(pixel(c.column + 1, 140), test_sprites::colour_of(award ? 33 : 16));
      }
      if (!award) {
        // On the scanner whether drawn or not: truncated x over 10 plus 140,
        // row 140 / 5.
        int x = static_cast<int>(c.x);
        // Positions past 960 count as behind the camera: 1600 becomes 0 and lands on column 140,
        // the same as x 0.
        if (x > 960) x -= 1600;
        EXPECT_EQ(pixel(x / 10 + 140, 28), 0xF3);
      }
    }
  }
}

TEST_F(FramePasses, ScannerShowsTheShipAsTwoDotsAndEveryActiveObject) {
  game.ship_x = 40.0f;
  game.ship_y = 100.0f;
  game.object_table[12] = object_at(961.0f, 100.0f, 8, 0, 0x1C);
  game.object_table[45] = object_at(960.0f, 231.0f, 17, 0, 0xF3);
  game.object_table[46] = object_at(500.0f, 150.0f, 17, 0, 0xF3, false);
  clear_playfield();
  const Frame before = snapshot();
  draw_frame();
  std::set<Pixel> scanner;
  for (Pixel p : changed_since(before)) {
    if (p.second < 50) scanner.insert(p);
  }
  // The ship gives 40 / 10 + 140 = 144 and, with the 10 added, 145. The object at 961 wraps to
  // -639 and lands on 140 - 63 = 77; the one at 960 lands on 236. The inactive slot would have
  // shown at (190, 30).
  EXPECT_EQ(scanner, (std::set<Pixel>{{144, 20}, {145, 20}, {77, 20}, {236, 46}}));
  EXPECT_EQ(pixel(144, 20), 0xFF);
  EXPECT_EQ(pixel(145, 20), 0xFF);
  EXPECT_EQ(pixel(77, 20), 0x1C);
  EXPECT_EQ(pixel(236, 46), 0xF3);
  erase_frame();
  EXPECT_TRUE(snapshot() == before);

  // The 10 is added to the float before truncation: -0.5 gives two dots in
  // one column, where truncating first would give columns 140 and 141.
  game.ship_x = -0.5f;
  clear_frame();
  draw_frame();
  EXPECT_EQ(pixel(140, 20), 0xFF);
  EXPECT_EQ(pixel(141, 20), 0);
}

TEST_F(FramePasses, BothPassesRestWhileTheWaveEndTimerIs1To3) {
  crowd_the_world(11);
  for (int timer : {0, 1, 2, 3, 4, 19}) {
    bool resting = timer >= 1 && timer <= 3;
    // The draw needs a timer that lets it run, so that the erase has something to remove. Only
    // then is the timer under test set; a resting erase leaves the picture and a resting draw
    // leaves the blank.
    game.wave_end_timer = 0;
    clear_playfield();
    draw_frame();
    const Frame drawn = snapshot();
    game.wave_end_timer = timer;
    erase_frame();
    EXPECT_EQ(snapshot() == drawn, resting) << "erase, timer " << timer;
    clear_playfield();
    const Frame blank = snapshot();
    draw_frame();
    EXPECT_EQ(snapshot() == blank, resting) << "draw, timer " << timer;
  }
}

struct EdgeCase {
  float x, y;
  // The playfield pixels expected to change; empty means that the thing is clipped away entirely.
  std::set<Pixel> pixels;
};

TEST_F(FramePasses, ParticlesAndShotsAreClippedAtThePlayfieldEdges) {
  hide_ship_and_terrain();
  const EdgeCase particles[] = {
      {0.9f, 100.0f, {}},  {1.0f, 100.0f, {{1, 100}}},   {319.5f, 100.0f, {{319, 100}}}, {320.0f, 100.0f, {}},
      {100.0f, 50.9f, {}}, {100.0f, 51.0f, {{100, 51}}}, {100.0f, 237.9f, {{100, 237}}}, {100.0f, 238.0f, {}},
      {-0.5f, 100.0f, {}},
  };
  // Positions are truncated first, then kept within columns 1 to 319 and rows 51 to 237: 0.9
  // becomes 0 and is dropped, 237.9 becomes 237 and is drawn.
  for (const EdgeCase& c : particles) {
    clear_frame();
    std::memset(game.particle_active, 0, sizeof game.particle_active);
    game.particle_active[119] = 1;
    game.particle_x[119] = c.x;
    game.particle_y[119] = c.y;
    game.particle_colour[119] = 0xF0;
    const Frame before = snapshot();
    draw_frame();
    EXPECT_EQ(changed_since(before, kPlayfieldTop), c.pixels) << "particle at " << c.x << ", " << c.y;
    erase_frame();
    EXPECT_TRUE(snapshot() == before);
  }
  // The loop leaves this particle active, and it would add to the pixels counted for the shots.
  game.particle_active[119] = 0;

  auto block = [](int x, int y) { return std::set<Pixel>{{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}}; };
  const EdgeCase shots[] = {
      {0.5f, 100.0f, {}},  {1.0f, 100.0f, block(1, 100)},   {318.9f, 100.0f, block(318, 100)}, {319.0f, 100.0f, {}},
      {100.0f, 50.0f, {}}, {100.0f, 51.0f, block(100, 51)}, {100.0f, 236.9f, block(100, 236)}, {100.0f, 237.0f, {}},
  };
  // A shot is dropped whole when part of its 2 x 2 block would fall outside, so its limits are one
  // less than a particle's: column 318 and row 236 are the last to be drawn.
  for (const EdgeCase& c : shots) {
    clear_frame();
    std::memset(game.shot_active, 0, sizeof game.shot_active);
    game.shot_active[0] = 1;
    game.shot_x[0] = c.x;
    game.shot_y[0] = c.y;
    const Frame before = snapshot();
    draw_frame();
    EXPECT_EQ(changed_since(before, kPlayfieldTop), c.pixels) << "shot at " << c.x << ", " << c.y;
    for (Pixel p : c.pixels) EXPECT_EQ(pixel(p.first, p.second), 0xFF);
    erase_frame();
    EXPECT_TRUE(snapshot() == before);
  }
}

}  // namespace
