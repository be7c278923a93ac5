#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "enemies/enemy_kinds.h"
#include "enemies/random_control.h"
#include "support/fresh_game.h"
#include "support/number_rule.h"

namespace {

class Hunters : public FreshGame {
 protected:
  void SetUp() override {
    FreshGame::SetUp();
    game.ship_x = 40;
    game.ship_y = 100;
  }
  ObjectSlot& hunter(int slot, float x, float y, int ai_timer = 0) {
    ObjectSlot& o = game.object_table[slot];
    o.active = 1;
    o.state = 5;
    o.sprite = 11;
    o.x = x;
    o.y = y;
    o.ai_timer = ai_timer;
    return o;
  }
};

struct WrapCase {
  float x;
  bool heads_right;
};

class HunterAim : public Hunters, public testing::WithParamInterface<WrapCase> {};

TEST_P(HunterAim, CrossesTheWrapOnlyWhenTheShipIsMoreThan800ToTheLeft) {
  ObjectSlot& h = hunter(12, GetParam().x, 100);
  steer_hunters();
  if (GetParam().heads_right) {
    EXPECT_GT(h.vx, 0);
  } else {
    EXPECT_LT(h.vx, 0);
  }
  // Straight along the row: the whole speed of 3 goes into vx.
  EXPECT_FLOAT_EQ(std::fabs(h.vx), 3.0f);
}

INSTANTIATE_TEST_SUITE_P(AroundTheWorld, HunterAim,
                         testing::Values(WrapCase{840.0f, false},  // exactly 800 away: left
                                         WrapCase{840.5f, true},   // heads right, across the wrap
                                         WrapCase{1500.0f, true}, WrapCase{300.0f, false},
                                         WrapCase{0.0f, true}));  // ship to its right

TEST_F(Hunters, AimsAtThreeUnitsPerFrameWithAVerticalJolt) {
  // 3-4-5 triangle, 50 units away: (-30, -40) / 50 * 3.
  ObjectSlot& h = hunter(10, 70, 140);
  auto jolt = peek_units<1>();
  steer_hunters();
  EXPECT_EQ(h.vx, -1.8f);
  EXPECT_EQ(h.vy, stored(-2.4f + (jolt[0] - 0.5) * 3));
  EXPECT_EQ(h.ai_timer, 15);
}

TEST_F(Hunters, TheAimIsWorkedOutInDoubleAndRoundedOnce) {
  // (-60, -30) from the ship: dist = sqrt(4500) stored as 67.082039..;
  // vx = dx / dist * 3 = -2.6832816.. and vy = 1.3416408.. before the jolt,
  // draw 3, which takes it to -0.15808449... Float steps would leave vx and
  // the final vy one bit off.
  ObjectSlot& h = hunter(10, 100, 70);
  force_next_draw(3);
  steer_hunters();
  EXPECT_EQ(h.vx, -0x1.5775c6p+1f);
  EXPECT_EQ(h.vy, -0x1.43c1cep-3f);
}

TEST_F(Hunters, WithinSixUnitsItMovesAtHalfTheDistance) {
  struct {
    float dx, dy;  // hunter minus ship
    float vx, vy;  // before the jolt
  } cases[] = {{3, 4, -1.5f, -2}, {-2, 0, 1, 0}, {0, 6, 0, -3}, {0, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dx);
    ObjectSlot& h = hunter(10, 40 + c.dx, 100 + c.dy);
    auto jolt = peek_units<1>();
    steer_hunters();
    EXPECT_EQ(h.vx, c.vx);
    EXPECT_EQ(h.vy, stored(c.vy + (jolt[0] - 0.5) * 3));
    EXPECT_LE(std::hypot(c.vx, c.vy), 3.0f);
  }
}

TEST_F(Hunters, ReAimsEverySixteenFramesFirstOnTheSecond) {
  // A new hunter has ai_timer 1: it first aims on its second frame.
  hunter(14, 200, 120, 1);
  std::vector<int> aims;
  for (int frame = 1; frame <= 40; ++frame) {
    uint32_t before = game.random_state;
    steer_hunters();
    if (draws_since(before) == 1) aims.push_back(frame);
  }
  EXPECT_EQ(aims, (std::vector<int>{2, 18, 34}));
}

TEST_F(Hunters, OnlyActiveHuntersSteer) {
  hunter(11, 200, 120).state = 4;   // an abductor still lifting
  hunter(12, 200, 120).active = 0;  // destroyed
  hunter(25, 200, 120);             // a harrier slot is not a hunter
  uint32_t before = game.random_state;
  steer_hunters();
  EXPECT_EQ(draws_since(before), 0);
  EXPECT_EQ(game.object_table[11].vx, 0);
  EXPECT_EQ(game.object_table[11].on_screen, 0);
}

struct ViewCase {
  float x, y;
  int on_screen;
};

class HunterView : public Hunters, public testing::WithParamInterface<ViewCase> {};

TEST_P(HunterView, InViewMeansXBelow310AndYAbove0) {
  ObjectSlot& h = hunter(20, GetParam().x, GetParam().y, 5);
  steer_hunters();
  EXPECT_EQ(h.on_screen, GetParam().on_screen);
  EXPECT_EQ(h.was_on_screen, 0);
}

INSTANTIATE_TEST_SUITE_P(Edges, HunterView,
                         testing::Values(ViewCase{309.9f, 100, 1}, ViewCase{310.0f, 100, 0}, ViewCase{0.0f, 100, 1},
                                         ViewCase{1599.5f, 100, 0}, ViewCase{100, 0.0f, 0}, ViewCase{100, 0.5f, 1}));

TEST_F(Hunters, ViewFlagsFollowTheHunterInAndOut) {
  ObjectSlot& h = hunter(16, 400, 100, 100);
  struct {
    float x;
    int on, was;
  } steps[] = {{400, 0, 0}, {300, 1, 0}, {200, 1, 1}, {320, 0, 1}, {330, 0, 0}};
  for (const auto& s : steps) {
    h.x = s.x;
    steer_hunters();
    EXPECT_EQ(h.on_screen, s.on) << s.x;
    EXPECT_EQ(h.was_on_screen, s.was) << s.x;
  }
}

TEST_F(Hunters, TheAlertSoundsEachTimeAHunterComesIntoView) {
  // Born in view: on_screen is still 0 from the wave's set-up.
  ObjectSlot& h = hunter(13, 150, 120, 1);
  struct {
    float x;
    bool alert;
  } steps[] = {{150, true}, {140, false}, {315, false}, {305, true}, {1599, false}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.x);
    on_audio_thread([] {
      synth.sample_playing = 0;
      synth.sample_pos = -1;
    });
    h.x = s.x;
    steer_hunters();
    EXPECT_EQ(synth.sample_playing, s.alert ? 1 : 0);
    if (s.alert) {
      EXPECT_EQ(synth.sample_pos, 0);  // the alert table
      EXPECT_EQ(synth.sample_remaining, 48000);
    }
  }
}

}  // namespace
