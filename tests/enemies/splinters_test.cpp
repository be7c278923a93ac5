#include <gtest/gtest.h>

#include <vector>

#include "enemies/enemy_kinds.h"
#include "enemies/random_control.h"
#include "gfx/frame_buffer.h"
#include "support/fresh_game.h"
#include "support/number_rule.h"

namespace {

class Splinters : public FreshGame {
 protected:
  void SetUp() override {
    FreshGame::SetUp();
    game.ship_x = 40;
    game.ship_y = 100;
    game.next_splinter = 50;
  }
  // A splinter in flight with the given place and speed.
  static ObjectSlot& flying(int slot, float x, float y, float vx, float vy) {
    ObjectSlot& s = game.object_table[slot];
    s.active = 1;
    s.x = x;
    s.y = y;
    s.vx = vx;
    s.vy = vy;
    return s;
  }
  // What the materialisation countdown does when it runs out.
  static void materialise(int slot) {
    game.object_table[slot].active = 1;
    game.object_table[slot].spawn_delay = 1;
  }
};

TEST_F(Splinters, AClusterBurstsIntoFiveWaitingSplinters) {
  game.object_table[52].state = 7;  // a dead splinter's leftovers
  game.object_table[52].ai_timer = 4;
  auto draws = peek_units<10>();
  burst_cluster(123.5f, 80.25f);
  for (int n = 0; n < 5; ++n) {
    SCOPED_TRACE(n);
    const ObjectSlot& s = game.object_table[50 + n];
    EXPECT_EQ(s.active, 0);
    EXPECT_EQ(s.spawn_delay, 5);
    EXPECT_EQ(s.x, 123.5f);
    EXPECT_EQ(s.y, 80.25f);
    // Horizontal first, then vertical, splinter after splinter.
    EXPECT_EQ(s.vx, stored((draws[2 * n] - 0.5) * 5));
    EXPECT_EQ(s.vy, stored((draws[2 * n + 1] - 0.5) * 6));
    EXPECT_EQ(s.sprite, 20);
    EXPECT_EQ(s.state, 0);
    EXPECT_EQ(s.ai_timer, 0);
    EXPECT_EQ(s.colour, colour_table[4]);
    EXPECT_EQ(s.points, 150);
    EXPECT_EQ(s.wraps_vertically, 1);
  }
  EXPECT_EQ(game.object_table[55].spawn_delay, 0);
  EXPECT_EQ(game.next_splinter, 55);
}

TEST_F(Splinters, BurstSpeedsAreWorkedOutInDoubleAndRoundedOnce) {
  // Draw 17 twice: r - 0.5 is not a float there, so (r - 0.5) * 5 and
  // (r - 0.5) * 6 rounded once are a bit below the float-step values
  // (-0x1.3faafep+1 and -0x1.7f99fep+1).
  ASSERT_TRUE(force_next_draws(17, 17));
  burst_cluster(123.5f, 80.25f);
  EXPECT_EQ(game.object_table[50].vx, -0x1.3fab00p+1f);
  EXPECT_EQ(game.object_table[50].vy, -0x1.7f9a00p+1f);
}

TEST_F(Splinters, FourBurstsFillEverySlotAndAFifthReplacesTheFirst) {
  for (int burst = 0; burst < 4; ++burst) burst_cluster(100.0f * burst, 120);
  EXPECT_EQ(game.next_splinter, 50);
  for (int slot = 50; slot < 70; ++slot) {
    EXPECT_EQ(game.object_table[slot].spawn_delay, 5) << slot;
    const int burst = (slot - 50) / 5;  // five splinters a burst
    EXPECT_EQ(game.object_table[slot].x, 100.0f * burst) << slot;
    materialise(slot);
  }
  burst_cluster(999, 60);
  for (int slot = 50; slot < 70; ++slot) {
    const ObjectSlot& s = game.object_table[slot];
    // The first burst's splinters vanish silently; the others fly on.
    EXPECT_EQ(s.active, slot < 55 ? 0 : 1) << slot;
    const int burst = (slot - 50) / 5;
    EXPECT_EQ(s.x, slot < 55 ? 999 : 100.0f * burst) << slot;
  }
  EXPECT_EQ(game.next_splinter, 55);
  EXPECT_EQ(game.object_table[70].spawn_delay, 0);  // never past slot 69
}

TEST_F(Splinters, TheSecondDecisionThrowsTheBurstVelocityAway) {
  // 3-4-5 to the ship: pull (-0.3, -0.4) per decision.
  ObjectSlot& s = flying(60, 70, 140, 2, -1.5f);
  std::vector<int> decisions;
  for (int frame = 1; frame <= 23; ++frame) {
    auto jolt = peek_units<1>();
    double vx = s.vx;
    double vy = s.vy;
    uint32_t before = game.random_state;
    steer_splinters();
    if (draws_since(before) == 0) continue;
    decisions.push_back(frame);
    SCOPED_TRACE(frame);
    EXPECT_EQ(s.ai_timer, 10);
    EXPECT_EQ(s.state, static_cast<int>(decisions.size()));
    if (s.state == 2) {
      vx = 0;
      vy = 0;
    }
    // Step by step, each stored: the pull, the jolt, the damping.
    EXPECT_EQ(s.vx, stored(stored(vx - 0.3) * 0.95));
    EXPECT_EQ(s.vy, stored(stored(stored(vy - 0.4) + (jolt[0] - 0.5) * 0.25) * 0.9));
    if (s.state == 1) {
      EXPECT_FLOAT_EQ(s.vx, 1.615f);  // keeps most of the burst
    }
    if (s.state == 2) {
      EXPECT_FLOAT_EQ(s.vx, -0.285f);  // only the pull is left
    }
  }
  EXPECT_EQ(decisions, (std::vector<int>{1, 12, 23}));
}

TEST_F(Splinters, TheFirstDecisionIsWorkedOutInDoubleAndRoundedOnce) {
  // Above row 100, 112 columns right of the ship and 20 rows above it, draw
  // 16384: each step is one expression in double, stored once; float steps
  // would end a bit off (0x1.584468p-1, 0x1.cfbe2ep-5).
  ObjectSlot& s = flying(50, 152, 80, 1.2f, -0.7f);
  force_next_draw(16384);
  steer_splinters();
  EXPECT_EQ(s.vx, 0x1.58446ap-1f);
  EXPECT_EQ(s.vy, 0x1.cfbe28p-5f);
}

TEST_F(Splinters, RowPushesTowardsTheMiddleAreWipedOnTheSecondDecision) {
  struct {
    float y;
    float push;  // added to vy * 0.75, or nothing (vy kept) when 0
    bool pushed;
  } cases[] = {{99.5f, 0.5f, true}, {100, 0, false}, {188, 0, false}, {188.5f, -0.5f, true}};
  game.ship_y = 220;  // far below all of them: a full pull of 0.5 downwards
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    for (int state : {0, 1}) {  // before the first and the second decision
      ObjectSlot& s = game.object_table[51];
      s = ObjectSlot{};
      s.active = 1;
      s.state = state;
      s.x = 40;  // straight above the ship
      s.y = c.y;
      s.vy = 2;
      auto jolt = peek_units<1>();
      steer_splinters();
      double kept = state == 1 ? 0 : (c.pushed ? stored(2 * 0.75 + c.push) : 2);
      double pulled = stored(kept + 0.5);
      EXPECT_EQ(s.vy, stored(stored(pulled + (jolt[0] - 0.5) * 0.25) * 0.9)) << state;
      EXPECT_EQ(s.vx, 0);
    }
  }
}

TEST_F(Splinters, WatchingFlagsASplinterComingIntoView) {
  ObjectSlot& s = game.object_table[55];
  s.active = 1;
  s.x = 400;
  s.y = 120;
  struct {
    float x;
    int on, was;
  } steps[] = {{400, 0, 0}, {309.9f, 1, 0}, {100, 1, 1}, {310, 0, 1}, {200, 1, 0}};
  for (const auto& step : steps) {
    game.siren_timer = 0;
    s.x = step.x;
    watch_splinters();
    EXPECT_EQ(s.on_screen, step.on) << step.x;
    EXPECT_EQ(s.was_on_screen, step.was) << step.x;
    // The siren starts when it comes into view.
    EXPECT_EQ(game.siren_timer, step.on && !step.was ? 100 : 0) << step.x;
  }
  game.object_table[56].x = 100;  // inactive: not watched
  game.object_table[56].y = 100;
  watch_splinters();
  EXPECT_EQ(game.object_table[56].on_screen, 0);
}

TEST_F(Splinters, AReusedSlotKeepsTheOldSplintersViewFlags) {
  game.next_splinter = 58;
  spawn_splinter(100, 120);
  materialise(58);
  watch_splinters();
  ASSERT_EQ(game.object_table[58].on_screen, 1);
  game.object_table[58].active = 0;  // shot while in view
  game.next_splinter = 58;
  spawn_splinter(150, 130);
  EXPECT_EQ(game.object_table[58].on_screen, 1);
  materialise(58);
  game.siren_timer = 0;
  watch_splinters();
  // Still in view: not counted as coming into view, so no siren.
  EXPECT_EQ(game.object_table[58].was_on_screen, 1);
  EXPECT_EQ(game.siren_timer, 0);
}

}  // namespace
