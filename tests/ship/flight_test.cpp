/*
 * Flies the ship a frame at a time with fly() and checks its speed, column, row, camera and
 * animation. hold() keeps a key down until it is released, while press() sets a latch that the
 * flight step consumes. Turning makes the ship glide to column 50 or 240 while the camera moves
 * the other way, so scrolling comes from both speed and glide. Many expected values are exact, so
 * a change in the order of the arithmetic can break them.
 */
#include <gtest/gtest.h>

#include "ship/ship_fixture.h"

using Flight = ShipAtStart;

// The figures fit (speed + 0.12) * 0.985 - 0.02 per frame when facing right. Speed stops growing
// where the loss equals the gain, at 0.0982 / 0.015 = 6.5467.
TEST_F(Flight, ConstantThrustSettlesAtTheTopSpeedEitherWay) {
  for (int facing : {1, -1}) {
    SetUp();
    game.ship_facing = facing;
    hold(key::kRightShift);
    fly(1500);
    float top = game.ship_speed;
    EXPECT_NEAR(top, 6.5467f * facing, 5e-5f) << facing;
    fly(1);
    EXPECT_EQ(game.ship_speed, top) << "a fixed point of 32-bit arithmetic";
  }
}

// The 0.02 taken off each frame brings the ship to a full stop; the factor 0.985 alone would only
// shrink the speed.
TEST_F(Flight, ReleasedAtTopSpeedTheShipStopsInFrame118) {
  hold(key::kRightShift);
  fly(1500);
  hold(key::kRightShift, false);
  fly(117);
  EXPECT_GT(game.ship_speed, 0.0f);
  float camera = game.camera_x;
  fly(1);
  EXPECT_EQ(game.ship_speed, 0.0f);
  EXPECT_EQ(game.scroll_delta, 0.0f);
  EXPECT_EQ(game.camera_x, camera);
}

TEST_F(Flight, OneFrameOfThrustFromRest) {
  hold(key::kRightShift);
  fly(1);
  EXPECT_FLOAT_EQ(game.ship_speed, 0.0982f);
  EXPECT_FLOAT_EQ(game.scroll_delta, 0.0982f) << "at column 40 facing right there is no glide";
  hold(key::kRightShift, false);
  // Friction and drag leave a trickle for four more frames; the fifth frame
  // after the thrust, the sixth counting it, is the first at rest.
  const float trickle[] = {0.076727f, 0.055576f, 0.034742f, 0.014221f};
  // Each value is the one before times 0.985, less 0.02: 0.0982 gives 0.076727. From 0.014221 the
  // result would fall below zero, so the speed becomes 0 and does not change sign.
  for (float expected : trickle) {
    fly(1);
    EXPECT_NEAR(game.ship_speed, expected, 2e-6f);
  }
  fly(1);
  EXPECT_EQ(game.ship_speed, 0.0f);
}

// Thrust is still held, so after the turn it works against the old motion. The facing changes at
// once, while the speed only drops and keeps its sign.
TEST_F(Flight, ThrustAfterAReversalBrakesTheOldMotionFirst) {
  hold(key::kRightShift);
  fly(50);
  float before = game.ship_speed;
  press(key::kSpace);
  fly(1);
  EXPECT_EQ(game.ship_facing, -1);
  EXPECT_GT(game.ship_speed, 0.0f);
  EXPECT_LT(game.ship_speed, before);
}

// Column 40 is already left of the glide limit of 50 for facing right, and the glide does not push
// the ship back out to it.
TEST_F(Flight, FacingRightFromTheStartTheShipStaysAtColumn40) {
  fly(60);
  EXPECT_EQ(game.ship_x, 40.0f);
  EXPECT_EQ(game.camera_x, 0.0f);
  EXPECT_EQ(game.ship_sprite, 2);
}

// The glide is 2 columns a frame, so 40 to 240 takes 100 frames. The camera gives back what the
// ship gains and so wraps from 0 to 1598 in the first frame. The way back is 190 columns, 95
// frames.
TEST_F(Flight, AfterTheFirstReversalTheShipGlidesTo240In100Frames) {
  press(key::kSpace);
  fly(1);
  EXPECT_EQ(game.key_hit[key::kSpace], 0) << "the latch is consumed";
  EXPECT_EQ(game.ship_facing, -1);
  EXPECT_EQ(game.ship_sprite, 5);
  EXPECT_EQ(game.ship_x, 42.0f);
  EXPECT_EQ(game.scroll_delta, -2.0f);
  EXPECT_EQ(game.camera_x, 1598.0f);
  fly(98);
  EXPECT_EQ(game.ship_x, 238.0f);
  fly(1);
  EXPECT_EQ(game.ship_x, 240.0f);
  EXPECT_EQ(game.camera_x, 1400.0f) << "the camera moved 200 the other way";
  fly(5);
  EXPECT_EQ(game.ship_x, 240.0f);
  EXPECT_EQ(game.camera_x, 1400.0f);

  // Back to the right: down to 50 in 95 frames, never below.
  press(key::kSpace);
  fly(95);
  EXPECT_EQ(game.ship_x, 50.0f);
  EXPECT_EQ(game.ship_sprite, 2);
  EXPECT_EQ(game.camera_x, 1590.0f);
  fly(5);
  EXPECT_EQ(game.ship_x, 50.0f);
}

// Ten frames take the ship from 40 to 60. The turn then brings it to 58 in the same frame and to
// 50 four frames later, where it stops.
TEST_F(Flight, AReversalMidGlideTurnsTheGlideAtOnce) {
  press(key::kSpace);
  fly(10);
  ASSERT_EQ(game.ship_x, 60.0f);
  press(key::kSpace);
  fly(1);
  EXPECT_EQ(game.ship_x, 58.0f);
  EXPECT_EQ(game.scroll_delta, 2.0f);
  fly(4);
  EXPECT_EQ(game.ship_x, 50.0f);
  fly(1);
  EXPECT_EQ(game.ship_x, 50.0f);
}

// A step is 1.5 rows and the limit is checked before it is taken: 33 steps from row 100 end at
// 50.5, and 86 steps down end at 229.
TEST_F(Flight, ClimbAndDescentStopAtTheirLimits) {
  struct Case {
    bool climb, descend;
    int frames_moving;
    float limit;
  };
  const Case cases[] = {
      {true, false, 33, 50.5f},   // the last step is taken from 52
      {false, true, 86, 229.0f},  // the last step is taken from 227.5
      {true, true, 0, 100.0f},    // both held: they cancel
  };
  for (const Case& c : cases) {
    SetUp();
    hold(key::kA, c.climb);
    hold(key::kZ, c.descend);
    // Checks that the limit is not reached a frame early. With both keys held there is no
    // movement, and frames_moving - 1 would be negative.
    if (c.frames_moving > 0) {
      fly(c.frames_moving - 1);
      EXPECT_NE(game.ship_y, c.limit);
    }
    fly(1);
    EXPECT_EQ(game.ship_y, c.limit);
    fly(50);
    EXPECT_EQ(game.ship_y, c.limit);
  }
}

TEST_F(Flight, OutsideTheFlightLimitsOnlyOutwardMovementStops) {
  // A hyperspace jump can leave the ship at row 50 or 230.
  game.ship_y = 230.0f;
  hold(key::kZ);
  fly(1);
  EXPECT_EQ(game.ship_y, 230.0f);
  hold(key::kZ, false);
  hold(key::kA);
  fly(1);
  EXPECT_EQ(game.ship_y, 228.5f);
}

// The wrap applies only beyond the ends, so 0 and 1600 both stay as they are: 1601 becomes 1 and
// -1 becomes 1599. The first case scrolls by speed alone, the others by a glide of 2 columns.
TEST_F(Flight, TheCameraWrapsOnceEachWayAndKeeps1600) {
  struct Case {
    float camera, ship_x;
    int facing;
    float speed, expected;
  };
  const float half_unit_speed = 0.52f / 0.985f;  // friction and drag leave about 0.5
  const Case cases[] = {
      {1599.5f, 50.0f, 1, half_unit_speed, 1600.0f},
      {1598.0f, 52.0f, 1, 0.0f, 1600.0f},
      {1599.0f, 52.0f, 1, 0.0f, 1.0f},
      {2.0f, 100.0f, -1, 0.0f, 0.0f},
      {1.0f, 100.0f, -1, 0.0f, 1599.0f},
  };
  for (const Case& c : cases) {
    SetUp();
    game.camera_x = c.camera;
    game.ship_x = c.ship_x;
    game.ship_facing = c.facing;
    game.ship_speed = c.speed;
    fly(1);
    EXPECT_EQ(game.camera_x, c.expected) << c.camera;
  }
}

TEST_F(Flight, FromExactly1600PositiveScrollComesBackFromTheOtherEnd) {
  game.camera_x = 1600.0f;
  game.ship_x = 52.0f;
  fly(1);
  EXPECT_EQ(game.camera_x, 2.0f);
}

// With the counter running from 1 to 24, the animation moves on at 7, 15 and 23.
TEST_F(Flight, TheAnimationAdvancesEveryEighthFrame) {
  int advances = 0;
  for (int frame = 1; frame <= 24; ++frame) {
    game.frame_counter = frame;
    int before = game.ship_frame;
    fly(1);
    if (game.ship_frame != before) {
      ++advances;
      EXPECT_EQ(frame & 7, 7) << frame;
    }
  }
  EXPECT_EQ(advances, 3);
  EXPECT_EQ(game.ship_frame, 0) << "through 0, 1, 2 and back";
}

// The speed is kept but does not scroll the camera, and the presses stay latched for whatever
// handles them next. Only the animation frame is put back to 0.
TEST_F(Flight, ADestroyedShipIgnoresEveryControlAndLeavesTheLatches) {
  game.ship_destroyed = 1;
  game.death_timer = 200;
  game.ship_speed = 3.0f;
  game.ship_frame = 2;
  game.camera_x = 700.0f;
  hold(key::kA);
  hold(key::kRightShift);
  for (int k : {key::kSpace, key::kH, key::kTab}) press(k);
  fly(1);
  EXPECT_EQ(game.ship_y, 100.0f);
  EXPECT_EQ(game.ship_speed, 3.0f);
  EXPECT_EQ(game.ship_facing, 1);
  EXPECT_EQ(game.scroll_delta, 0.0f);
  EXPECT_EQ(game.camera_x, 700.0f);
  EXPECT_EQ(game.ship_frame, 0);
  EXPECT_EQ(game.hyperspace_timer, 0);
  for (int k : {key::kSpace, key::kH, key::kTab}) EXPECT_EQ(game.key_hit[k], 1) << k;
}
