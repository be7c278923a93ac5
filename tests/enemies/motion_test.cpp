#include <gtest/gtest.h>

#include "enemies/motion.h"
#include "state/game_state.h"
#include "support/fresh_game.h"
#include "world/particles.h"

namespace {

using Motion = FreshGame;

constexpr int kMinelayerSlot = 30;  // wraps vertically
constexpr int kColonistSlot = 0;    // is held at the playfield's edges
constexpr int kSplinterSlot = 50;

ObjectSlot& slot(int i) { return game.object_table[i]; }

ObjectSlot& place_active(int i, float x, float y, float vx, float vy) {
  ObjectSlot& o = slot(i);
  o = ObjectSlot{};
  o.active = 1;
  o.spawn_delay = 1;  // left from its activation
  o.x = x;
  o.y = y;
  o.vx = vx;
  o.vy = vy;
  o.wraps_vertically = i >= 25 ? 1 : 0;
  return o;
}

ObjectSlot& place_waiting(int i, float x, float y, int32_t delay, uint8_t colour) {
  ObjectSlot& o = slot(i);
  o = ObjectSlot{};
  o.spawn_delay = delay;
  o.x = x;
  o.y = y;
  o.colour = colour;
  o.wraps_vertically = 1;
  return o;
}

}  // namespace

TEST_F(Motion, HorizontalWrapCorrectsOnceAndLeavesBothEndsAlone) {
  struct Case {
    float x, vx, scroll, expected;
  };
  const Case cases[] = {
      {1600, 0.5f, 0, 0.5f},     // 1600.5
      {0, -0.5f, 0, 1599.5f},    // -0.5
      {1599.5f, 0.5f, 0, 1600},  // exactly 1600 stays
      {0.5f, -0.5f, 0, 0},       // exactly 0 stays
      {10, 0, 20, 1590},         // the view scrolled past it
      {1590, 1, -20, 11},        // its own speed less the scroll
      {-3500, 0, 0, -1900},      // far out: one correction per frame
      {3500, 0, 0, 1900},
      // 250.2 + (-0.62 - 4.2) in double, rounded once; rounding the
      // difference first would give 0x1.eac290p+7.
      {250.2f, -0.62f, 4.2f, 0x1.eac28ep+7f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    place_active(kMinelayerSlot, c.x, 100, c.vx, 0);
    game.scroll_delta = c.scroll;
    move_objects();
    EXPECT_EQ(slot(kMinelayerSlot).x, c.expected);
  }
}

TEST_F(Motion, VerticalWrapForWrappersAndClampForTheOthers) {
  struct Case {
    int slot;
    float y, vy, expected;
  };
  const Case cases[] = {
      {kMinelayerSlot, 51, 0, 51},    // to 231 and straight back
      {kMinelayerSlot, 51, -1, 230},  // reaches 50
      {kMinelayerSlot, 230, 1, 51},   // reaches 231
      {kMinelayerSlot, 120, -2.5f, 117.5f}, {kColonistSlot, 52, -3, 51},  {kColonistSlot, 230, 5, 231},
      {kColonistSlot, 51, 0, 51},           {kColonistSlot, 140, 1, 141},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " y " << c.y << " vy " << c.vy);
    place_active(c.slot, 100, c.y, 0, c.vy);
    move_objects();
    EXPECT_EQ(slot(c.slot).y, c.expected);
  }
}

TEST_F(Motion, FarOutObjectComesBackByAtMost1600AFrame) {
  place_active(kMinelayerSlot, -3500, 100, 0, 0);
  const float expected[] = {-1900, -300, 1300, 1300};
  for (float x : expected) {
    move_objects();
    EXPECT_EQ(slot(kMinelayerSlot).x, x);
  }
}

TEST_F(Motion, EveryObjectStepsItsAnimationOnceInSixteenFrames) {
  place_active(kMinelayerSlot, 100, 100, 0, 0);
  place_active(kColonistSlot, 200, 200, 0, 0).frame = 1;
  place_waiting(31, 300, 100, 500, 1);
  for (game.frame_counter = 1; game.frame_counter <= 64; ++game.frame_counter) {
    SCOPED_TRACE(game.frame_counter);
    move_objects();
    int steps = (game.frame_counter + 1) / 16;  // at 15, 31, 47, 63
    EXPECT_EQ(slot(kMinelayerSlot).frame, steps % 3);
    EXPECT_EQ(slot(kColonistSlot).frame, (1 + steps) % 3);
    EXPECT_EQ(slot(31).frame, 0);  // waiting objects do not animate
  }
}

TEST_F(Motion, WaitingObjectKeepsItsWorldPlaceWithoutWrapping) {
  place_waiting(kMinelayerSlot, 100, 60, 200, 1).vx = 3;
  game.scroll_delta = 30;
  for (int k = 0; k < 10; ++k) move_objects();
  EXPECT_EQ(slot(kMinelayerSlot).x, -200.0f);  // its own speed plays no part
  EXPECT_EQ(slot(kMinelayerSlot).y, 60.0f);
  EXPECT_EQ(slot(kMinelayerSlot).spawn_delay, 190);
  EXPECT_EQ(slot(kMinelayerSlot).active, 0);
}

TEST_F(Motion, MaterialisationImplodesAt49AndActivatesAt1) {
  place_waiting(kMinelayerSlot, 400, 90, 60, 0xF3);
  game.next_particle = 100;
  for (int k = 1; k <= 10; ++k) move_objects();
  EXPECT_EQ(game.next_particle, 100);
  move_objects();  // the 11th: the countdown reaches 49
  EXPECT_EQ(slot(kMinelayerSlot).spawn_delay, 49);
  EXPECT_EQ(game.next_particle, 108);
  // Centred on the sprite: x + 7, y + 4.
  EXPECT_EQ(game.particle_x[100], 407.0f - 100.0f);
  EXPECT_EQ(game.particle_y[100], 94.0f);
  EXPECT_EQ(game.particle_x[101], 507.0f);
  EXPECT_EQ(game.particle_colour[107], 0xF3);
  for (int k = 12; k <= 58; ++k) move_objects();
  EXPECT_EQ(slot(kMinelayerSlot).active, 0);
  EXPECT_EQ(slot(kMinelayerSlot).spawn_delay, 2);
  move_objects();  // the 59th: d - 1 frames after it was placed
  EXPECT_EQ(slot(kMinelayerSlot).active, 1);
  EXPECT_EQ(slot(kMinelayerSlot).spawn_delay, 1);
  EXPECT_EQ(game.next_particle, 108);  // no second implosion
}

TEST_F(Motion, ShortDelayActivatesWithoutImplosion) {
  place_waiting(kSplinterSlot, 700, 120, 5, 0xE0);
  game.next_particle = 3;
  for (int k = 0; k < 3; ++k) move_objects();
  EXPECT_EQ(slot(kSplinterSlot).active, 0);
  move_objects();
  EXPECT_EQ(slot(kSplinterSlot).active, 1);
  EXPECT_EQ(game.next_particle, 3);
}

TEST_F(Motion, DestroyedObjectRunsOutItsDelayWithoutComingBack) {
  ObjectSlot& o = place_active(kMinelayerSlot, 100, 100, 1, 0);
  o.active = 0;  // destroyed
  move_objects();
  EXPECT_EQ(o.spawn_delay, 0);
  EXPECT_EQ(o.active, 0);
  move_objects();
  EXPECT_EQ(o.spawn_delay, 0);
  EXPECT_EQ(o.x, 100.0f);  // an idle slot is not touched
}

TEST_F(Motion, ImplosionMeetsTheObjectsCentreOnItsFiftiethUpdateWhileTheViewScrolls) {
  // As in the game steps: objects move, then particles, with the same scroll.
  // The view stands still in the frame of the implosion and scrolls both ways
  // after it, far enough to carry the object across the wrap.
  const float scrolls[] = {2.5f, 6.5f, -1.5f, 4.0f};
  place_waiting(kMinelayerSlot, 57, 120, 50, 0xFF);
  for (int pass = 1; pass <= 50; ++pass) {
    game.scroll_delta = pass == 1 ? 0.0f : scrolls[pass % 4];
    move_objects();
    update_particles();
    if (pass == 49) {
      EXPECT_EQ(slot(kMinelayerSlot).active, 1);
      EXPECT_NE(game.particle_x[0], slot(kMinelayerSlot).x + 7);
    }
  }
  const ObjectSlot& o = slot(kMinelayerSlot);
  EXPECT_GT(o.x, 1400.0f);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(game.particle_active[i], 1) << i;
    EXPECT_EQ(game.particle_x[i], o.x + 7) << i;
    EXPECT_EQ(game.particle_y[i], o.y + 4) << i;
  }
}

TEST_F(Motion, ScrollInTheImplosionsOwnFrameLeavesTheSparksThatFarBehind) {
  // The sparks start from the already shifted object and get their first
  // update, with the same shift, in the same frame.
  place_waiting(kMinelayerSlot, 400, 120, 50, 0xFF);
  for (int pass = 1; pass <= 50; ++pass) {
    game.scroll_delta = pass == 1 ? 3.0f : 0.0f;
    move_objects();
    update_particles();
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(game.particle_x[i], slot(kMinelayerSlot).x + 7 - 3) << i;
}

namespace {

constexpr int kAbductorSlot = 12;

// A flat ground at row 200 with one landmark column (and its repeat).
void flat_ground_with(int column, int32_t height) {
  for (int c = 0; c < kTerrainColumns; ++c) game.terrain_height[c] = 200;
  game.terrain_height[column] = height;
  if (column < kScreenWidth) game.terrain_height[column + kWorldWidth] = height;
}

ObjectSlot& place_abductor(float x, float y, int32_t state) {
  ObjectSlot& o = place_active(kAbductorSlot, x, y, 0, 1);
  o.state = state;
  return o;
}

}  // namespace

TEST_F(Motion, DescendingAbductorSettlesSixteenRowsAboveTheGround) {
  flat_ground_with(0, 200);
  ObjectSlot& o = place_abductor(100, 180, 1);
  const float expected_y[] = {181, 182, 183, 184, 184, 184};
  const int32_t expected_state[] = {1, 1, 1, 2, 2, 2};
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    move_objects();
    EXPECT_EQ(o.y, expected_y[k]);
    EXPECT_EQ(o.state, expected_state[k]);
  }
}

TEST_F(Motion, SkimmerFollowsTheGroundUnderItsCentreAcrossTheWrap) {
  // Camera and x are truncated separately: 1599 + 9 + 7 is column 1615,
  // which the lookup wraps to 15.
  flat_ground_with(15, 180);
  game.camera_x = 1599.9f;
  ObjectSlot& o = place_abductor(9.7f, 184, 2);
  move_objects();
  EXPECT_EQ(o.y, 164.0f);
  EXPECT_EQ(o.state, 2);
}

TEST_F(Motion, AbductorJustMaterialisedIsGuidedInTheSameFrame) {
  flat_ground_with(0, 200);
  ObjectSlot& o = place_waiting(kAbductorSlot, 100, 190, 2, 1);
  o.wraps_vertically = 0;
  o.state = 1;
  o.vy = 1;
  move_objects();
  EXPECT_EQ(o.active, 1);
  EXPECT_EQ(o.state, 2);
  EXPECT_EQ(o.y, 184.0f);
}

TEST_F(Motion, OnlyDescendingAndSkimmingAbductorsAreHeldToTheGround) {
  flat_ground_with(0, 200);
  for (int32_t state : {3, 4, 5}) {
    SCOPED_TRACE(state);
    ObjectSlot& o = place_abductor(100, 190, state);
    move_objects();
    EXPECT_EQ(o.y, 191.0f);
    EXPECT_EQ(o.state, state);
  }
  // Not an abductor: a harrier low over the ground is left alone.
  ObjectSlot& harrier = place_active(25, 100, 190, 0, 1);
  harrier.state = 1;
  move_objects();
  EXPECT_EQ(harrier.y, 191.0f);
}
