#include <gtest/gtest.h>

#include <vector>

#include "enemies/enemy_kinds.h"
#include "support/fresh_game.h"

namespace {

using Minelayers = FreshGame;

TEST_F(Minelayers, PushFollowsOneSineSharedByAll) {
  struct {
    int frame_counter;
    float vy_before;
    float vy_after;
  } cases[] = {
      {0, 0.0f, 0.0f},              // sin 0
      {25, 1.0f, 1.1917702f},       // + 0.4 sin 0.5
      {157, 0.0f, 0.00063706120f},  // half a period: almost nothing
      {236, 2.0f, 1.6000116f},      // sin 4.72 is about -1: pushed upwards
      {79, 3.9f, 3.8699846f},       // past 4 after the push: damped by 0.9
      {236, -4.1f, -4.0499897f},    // the same upwards
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame_counter);
    game.frame_counter = c.frame_counter;
    for (int slot = 30; slot < 40; ++slot) {
      ObjectSlot& m = game.object_table[slot];
      m = ObjectSlot{};
      m.active = 1;
      m.vx = 1.25f;
      m.vy = c.vy_before;
    }
    update_minelayers();
    // Every minelayer deciding in the same frame gets the same push.
    for (int slot = 30; slot < 40; ++slot) {
      const ObjectSlot& m = game.object_table[slot];
      EXPECT_FLOAT_EQ(m.vy, c.vy_after) << slot;
      EXPECT_EQ(m.ai_timer, 15);
      EXPECT_EQ(m.vx, 1.25f);  // never changed here
    }
  }
}

TEST_F(Minelayers, WaitSixteenFramesBetweenPushes) {
  ObjectSlot& m = game.object_table[34];
  m.active = 1;
  std::vector<int> pushes;
  for (int frame = 1; frame <= 40; ++frame) {
    game.frame_counter = 100;  // sin(2) > 0: every push raises vy
    float before = m.vy;
    update_minelayers();
    if (m.vy != before) pushes.push_back(frame);
  }
  EXPECT_EQ(pushes, (std::vector<int>{1, 17, 33}));
}

TEST_F(Minelayers, OnlyActiveMinelayersAreSteered) {
  game.frame_counter = 100;
  game.object_table[30].spawn_delay = 20;  // still waiting to materialise
  game.object_table[29].active = 1;        // a harrier slot
  game.object_table[40].active = 1;        // a cluster slot
  update_minelayers();
  EXPECT_EQ(game.object_table[30].vy, 0);
  EXPECT_EQ(game.object_table[29].vy, 0);
  EXPECT_EQ(game.object_table[40].vy, 0);
}

}  // namespace
