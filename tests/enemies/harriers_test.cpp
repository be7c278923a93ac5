#include <gtest/gtest.h>

#include <vector>

#include "app/main_loop.h"
#include "enemies/enemy_kinds.h"
#include "enemies/random_control.h"
#include "enemies/setup.h"
#include "gfx/frame_buffer.h"
#include "platform/keys.h"
#include "support/fresh_game.h"
#include "support/number_rule.h"

namespace {

class Harriers : public FreshGame {
 protected:
  void SetUp() override {
    FreshGame::SetUp();
    game.ship_x = 40;
    game.ship_y = 100;
    game.harrier_timer = 2150;
    game.next_harrier = 25;
  }
  // Frames (counted from 1) in which a harrier was spawned.
  std::vector<int> spawn_frames(int frames, int destroyed_from = 0, int destroyed_to = 0) {
    std::vector<int> spawns;
    for (int frame = 1; frame <= frames; ++frame) {
      game.ship_destroyed = frame >= destroyed_from && frame < destroyed_to;
      int before = game.next_harrier;
      update_harriers();
      if (game.next_harrier != before) spawns.push_back(frame);
    }
    return spawns;
  }
};

TEST_F(Harriers, FirstOnThe2150thFrameThenEvery450) {
  EXPECT_EQ(spawn_frames(3100), (std::vector<int>{2150, 2600, 3050}));
  EXPECT_EQ(game.harrier_timer, 400);
}

TEST_F(Harriers, TheTimerStandsStillWhileTheShipIsDestroyed) {
  EXPECT_EQ(spawn_frames(3200, 1000, 1100), (std::vector<int>{2250, 2700, 3150}));
  // And across the moment of a spawn.
  game.harrier_timer = 1;
  EXPECT_EQ(spawn_frames(30, 1, 21), (std::vector<int>{21}));
}

TEST_F(Harriers, SpawnMaterialisesSomewhereAcrossTheScreen) {
  ObjectSlot& h = game.object_table[25];
  h.state = 3;  // left as it is
  h.on_screen = 1;
  // Draws 16384 and 138: x = r * 320, y = r * 169.2 + 50 = 50.712.., worked
  // out in double and stored once (float steps would give 0x1.95b364p+5).
  ASSERT_TRUE(force_next_draws(16384, 138));
  spawn_harrier();
  EXPECT_EQ(h.active, 0);
  EXPECT_EQ(h.spawn_delay, 50);
  EXPECT_EQ(h.sprite, 23);
  EXPECT_EQ(h.colour, colour_table[14]);
  EXPECT_EQ(h.ai_timer, 1);
  EXPECT_EQ(h.points, 200);
  EXPECT_EQ(h.wraps_vertically, 1);
  EXPECT_EQ(h.x, 0x1.400280p+7f);
  EXPECT_EQ(h.y, 0x1.95b366p+5f);
  EXPECT_EQ(h.state, 3);
  EXPECT_EQ(h.on_screen, 1);
  EXPECT_EQ(game.next_harrier, 26);
}

TEST_F(Harriers, TheSixthTakesTheFirstsSlotAndItsHarrierVanishes) {
  std::vector<int> slots;
  for (int n = 0; n < 6; ++n) {
    slots.push_back(game.next_harrier);
    spawn_harrier();
    if (n == 0) {
      ObjectSlot& first = game.object_table[25];
      first.active = 1;  // materialised and flying
      first.spawn_delay = 1;
      first.vx = 5;
      first.x = 1000;
    }
  }
  EXPECT_EQ(slots, (std::vector<int>{25, 26, 27, 28, 29, 25}));
  const ObjectSlot& first = game.object_table[25];
  EXPECT_EQ(first.active, 0);
  EXPECT_EQ(first.spawn_delay, 50);
  EXPECT_EQ(first.vx, 0);
  EXPECT_LE(first.x, 320);
  EXPECT_EQ(game.next_harrier, 26);
}

TEST_F(Harriers, SteerEveryElevenFramesBuildingSpeedTowardsTheShip) {
  ObjectSlot& h = game.object_table[27];
  h.active = 1;
  h.x = 10;  // left of the ship and above it
  h.y = 60;
  game.harrier_timer = 100000;
  std::vector<float> vx;
  for (int frame = 1; frame <= 23; ++frame) {
    auto jolt = peek_units<1>();
    uint32_t before = game.random_state;
    update_harriers();
    if (draws_since(before) == 0) continue;
    vx.push_back(h.vx);
    // The vertical speed is set afresh: 1 downwards, plus up to 1 either way.
    EXPECT_EQ(h.vy, stored(1 + (jolt[0] - 0.5) * 2));
    EXPECT_EQ(h.ai_timer, 10);
  }
  ASSERT_EQ(vx.size(), 3u);  // frames 1, 12 and 23
  // 0.9, 1.71 and 2.439, each (vx + 1) * 0.9 in double stored once; with
  // the damping as a float constant the second and third are a bit off.
  EXPECT_EQ(vx[0], 0x1.ccccccp-1f);
  EXPECT_EQ(vx[1], 0x1.b5c290p+0f);
  EXPECT_EQ(vx[2], 0x1.383128p+1f);
}

TEST_F(Harriers, DirectionOfThePushes) {
  struct {
    float x, y;
    float vx, vy_base;
  } cases[] = {
      {100, 150, -0.9f, -1},  // ship to the left and above
      {40, 100, -0.9f, -1},   // level: dx and dy 0 push left and up
      {1500, 100, 0.9f, -1},  // more than 800 to the right: across the wrap
      {840, 120, -0.9f, -1},  // exactly 800: left
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    ObjectSlot& h = game.object_table[29];
    h = ObjectSlot{};
    h.active = 1;
    h.x = c.x;
    h.y = c.y;
    auto jolt = peek_units<1>();
    update_harriers();
    EXPECT_EQ(h.vx, c.vx);
    EXPECT_EQ(h.vy, stored(c.vy_base + (jolt[0] - 0.5) * 2));
  }
}

TEST_F(Harriers, SteeringGoesOnWhileTheShipIsDestroyed) {
  game.ship_destroyed = 1;
  game.harrier_timer = 1;
  ObjectSlot& h = game.object_table[26];
  h.active = 1;
  h.x = 200;
  update_harriers();
  EXPECT_FLOAT_EQ(h.vx, -0.9f);
  EXPECT_EQ(game.harrier_timer, 1);
  EXPECT_EQ(game.next_harrier, 25);
}

// In play, through the main loop: a pause holds the harrier timer with
// everything else, so the first harrier still comes on the 2150th frame in
// which the game stepped.
class HarriersInPlay : public FreshGame {
 protected:
  void SetUp() override {
    FreshGame::SetUp();
    init_game();
    new_game();
    fake.log_calls = false;
    // Nothing to fight: only a cluster parked out of view keeps the wave on.
    for (int slot = kFirstAbductor; slot < kObjectSlots; ++slot) game.object_table[slot] = ObjectSlot{};
    ObjectSlot& parked = game.object_table[45];
    parked.active = 1;
    parked.x = 800;
    parked.y = 120;
    parked.sprite = 17;
    parked.wraps_vertically = 1;
  }
};

TEST_F(HarriersInPlay, APauseDoesNotCountTowardsTheFirstHarrier) {
  int passes = 0;
  int frozen_passes = 0;
  while (game.next_harrier == 25 && passes < 5000) {
    if (passes == 700 || passes == 800) fake.tap(fake.polls, key::kP);
    run_pass();
    ++passes;
    frozen_passes += game.game_frozen;
  }
  EXPECT_EQ(game.next_harrier, 26);
  EXPECT_EQ(game.frame_counter, 2150);
  EXPECT_GE(frozen_passes, 99);
  EXPECT_EQ(passes, 2150 + frozen_passes);
  const ObjectSlot& h = game.object_table[25];
  EXPECT_EQ(h.spawn_delay, 50);
  EXPECT_EQ(game.harrier_timer, 450);
}

}  // namespace
