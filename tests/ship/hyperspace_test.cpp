/*
 * Exercises the hyperspace jump and the smart bomb, first through single flight steps and direct
 * calls, then with the jump run by the main loop. H moves the camera by a random amount, puts the
 * ship on a random row and starts a 50-frame countdown that hides the ship and swallows key
 * presses. Tab spends a bomb on what is active on the screen, colonists excepted. Random state is
 * seeded or forced wherever an exact result matters.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/main_loop.h"
#include "enemies/random_control.h"
#include "gfx/frame_buffer.h"
#include "ship/hyperspace.h"
#include "sound/synth.h"
#include "world/lasers.h"
#include "world/world_fixture.h"

namespace {

using Hyperspace = ShipInWorld;
using SmartBomb = ShipInWorld;

TEST_F(Hyperspace, HJumpsTheCameraAndPutsTheShipAtAGlideLimit) {
  bool seen_left = false, seen_right = false;
  float lowest = 1000.0f, highest = -1000.0f;
  // Each round gets its own seed, so the 400 jumps are the same in every run and still spread over
  // both facings and nearly the whole range of rows.
  for (int jump = 0; jump < 400; ++jump) {
    SetUp();
    game.random_state = 7919u * static_cast<uint32_t>(jump) + 1u;
    // From the middle, a jump of up to 800 either way stays within 0 to 1600. No wrap can occur,
    // so the camera must equal 800 plus the scroll exactly.
    game.camera_x = 800.0f;
    game.ship_speed = 4.0f;
    game.laser_active[5] = 1;
    game.next_laser = 6;
    press(key::kH);
    fly(1);
    SCOPED_TRACE(jump);
    ASSERT_EQ(game.key_hit[key::kH], 0);
    EXPECT_EQ(game.hyperspace_timer, 50);
    EXPECT_EQ(game.ship_speed, 0.0f);
    EXPECT_EQ(game.ship_x, game.ship_facing == 1 ? 50.0f : 240.0f);
    EXPECT_GE(game.ship_y, 50.0f);
    EXPECT_LE(game.ship_y, 230.0f);
    EXPECT_GE(game.scroll_delta, -800.0f);
    EXPECT_LE(game.scroll_delta, 800.0f);
    EXPECT_EQ(game.camera_x, 800.0f + game.scroll_delta.value) << "the jump is the frame's scroll, added in float";
    EXPECT_EQ(game.laser_active[5], 0);
    EXPECT_EQ(game.next_laser, 0);
    (game.ship_facing == 1 ? seen_right : seen_left) = true;
    lowest = std::min(lowest, game.ship_y.value);
    highest = std::max(highest, game.ship_y.value);
  }
  EXPECT_TRUE(seen_left && seen_right) << "the facing is kept or turned at random";
  EXPECT_LT(lowest, 51.0f) << "rows above the flight limit are reachable";
  EXPECT_GT(highest, 229.0f);
}

TEST_F(Hyperspace, TheJumpAndTheRowAreWorkedOutInDoubleAndRoundedOnce) {
  // Draw 17: (r - 0.5) * 1600 = -799.1699..; draw 125: r * 180 + 50 =
  // 50.6868... Rounding each step in float would give -0x1.8f95bep+9 and
  // 0x1.957e4cp+5.
  ASSERT_TRUE(force_next_draws(17, 125));
  hyperspace();
  EXPECT_EQ(game.scroll_delta, -0x1.8f95c0p+9f);
  EXPECT_EQ(game.ship_y, 0x1.957e4ap+5f);
}

// Each update clears the four latches, including the last one, which brings the timer to 0. Only
// the update after that leaves a press in place.
TEST_F(Hyperspace, TheCountdownLasts50FramesAndSwallowsPresses) {
  game.random_state = 12345u;
  press(key::kH);
  fly(1);
  ASSERT_EQ(game.hyperspace_timer, 50);
  EXPECT_NE(game.ship_sprite, 0) << "the flight step sets the sprite back";
  for (int frame = 1; frame <= 50; ++frame) {
    for (int k : {key::kH, key::kEnter, key::kSpace, key::kTab}) press(k);
    update_hyperspace();
    EXPECT_EQ(game.hyperspace_timer, 50 - frame);
    EXPECT_EQ(game.ship_sprite, 0);
    EXPECT_EQ(game.ship_frame, 0);
    for (int k : {key::kH, key::kEnter, key::kSpace, key::kTab}) EXPECT_EQ(game.key_hit[k], 0) << k;
  }
  press(key::kH);
  update_hyperspace();
  EXPECT_EQ(game.key_hit[key::kH], 1) << "idle again: presses wait for the ship";
}

// The early return has to come before any random draw: an unchanged random_state shows that a
// refused jump does not shift the later random sequence.
TEST_F(Hyperspace, AJumpDuringTheCountdownDoesNothing) {
  game.hyperspace_timer = 20;
  game.ship_x = 50.0f;
  game.ship_y = 140.0f;
  game.ship_speed = 0.0f;
  game.laser_active[1] = 1;
  uint32_t random_before = game.random_state;
  hyperspace();
  EXPECT_EQ(game.hyperspace_timer, 20);
  EXPECT_EQ(game.ship_y, 140.0f);
  EXPECT_EQ(game.scroll_delta, 0.0f);
  EXPECT_EQ(game.laser_active[1], 1);
  EXPECT_EQ(game.random_state, random_before);
}

// The bomb must work on the positions from before the jump. The object at column 100 is destroyed
// although the camera has moved by the end of the frame, and one of three bombs is spent.
TEST_F(Hyperspace, JumpAndBombInOneFrameStrikeWhatWasOnTheScreenBefore) {
  game.random_state = 999u;
  place(12, 100.0f, 120.0f, kAbductorSprite, 150);
  press(key::kH);
  press(key::kTab);
  fly(1);
  EXPECT_EQ(game.hyperspace_timer, 50);
  EXPECT_NE(game.camera_x, 0.0f);
  EXPECT_EQ(game.object_table[12].active, 0);
  EXPECT_EQ(game.score, 150);
  EXPECT_EQ(game.smart_bombs, 2);
}

// The main loop runs the jump and its countdown.
class HyperspaceInPlay : public ShipInWorld {
 protected:
  void SetUp() override {
    ShipInWorld::SetUp();
    fake.set_video_mode({320, 240, false, true});
    keep_wave_and_planet();
  }
  // The tap is tied to the number of polls made so far, so several taps set up before one
  // run_pass() all reach that pass.
  void tap_before_next_pass(int scancode) { fake.tap(fake.polls, static_cast<uint8_t>(scancode)); }
};

// In the main loop the jump and the first countdown step share a pass, so the timer goes to 50 and
// on to 49. Frame 50 brings it to 0 but still swallows Enter; the press after it fires.
TEST_F(HyperspaceInPlay, EnterFiresNothingFromTheJumpToTheLastCountdownFrame) {
  tap_before_next_pass(key::kH);
  tap_before_next_pass(key::kEnter);
  run_pass();
  ASSERT_EQ(game.hyperspace_timer, 49) << "the jump frame counts as the first";
  for (int frame = 2; frame <= 50; ++frame) {
    tap_before_next_pass(key::kEnter);
    run_pass();
    EXPECT_EQ(game.hyperspace_timer, 50 - frame);
    for (int i = 0; i < kLaserSlots; ++i) EXPECT_EQ(game.laser_active[i], 0) << frame;
    EXPECT_EQ(game.ship_sprite, 0);
  }
  EXPECT_EQ(synth.voices[0].level, 0) << "no laser sound";
  EXPECT_EQ(game.key_hit[key::kEnter], 0);
  tap_before_next_pass(key::kEnter);
  run_pass();
  EXPECT_EQ(game.laser_active[0], 1) << "the ship fires again the frame after";
  EXPECT_NE(game.ship_sprite, 0);
}

// Eight particles start around the ship and are given speeds that bring them together after 50
// steps, the length of the countdown. Adding 50 velocities to each position must therefore give
// the ship's centre, x + 8 and y + 4.
TEST_F(HyperspaceInPlay, TheRingOfParticlesConvergesOnTheShipsNewCentre) {
  game.next_particle = 30;
  tap_before_next_pass(key::kH);
  run_pass();
  for (int i = 30; i < 38; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(game.particle_active[i], 1);
    EXPECT_EQ(game.particle_colour[i], colour_table[15]);
    EXPECT_FLOAT_EQ(game.particle_x[i] + 50 * game.particle_vx[i], game.ship_x + 8.0f);
    EXPECT_FLOAT_EQ(game.particle_y[i] + 50 * game.particle_vy[i], game.ship_y + 4.0f);
  }
  EXPECT_EQ(game.next_particle, 38) << "only one ring";
  run_pass();
  EXPECT_EQ(game.next_particle, 38);
}

// Both ends of the range count as hits. An object wrapped to 1599 is spared, because the bomb
// looks only at its x.
TEST_F(SmartBomb, DestroysWhatIsOnTheScreenFromX0To304) {
  struct Case {
    int slot;
    float x;
    bool hit;
  };
  const Case cases[] = {
      {10, 0.0f, true},     {11, 304.0f, true}, {12, 304.5f, false},
      {13, 1599.0f, false},  // wrapped: partly visible at the left edge
      {30, 150.0f, true},   {25, 10.0f, true},  {55, 200.0f, true},
  };
  int expected_score = 0;
  for (const Case& c : cases) {
    // Every object pays a different amount, so the total shows which ones were hit: 110 + 111 +
    // 130 + 125 + 155 = 631.
    place(c.slot, c.x, 120.0f, kAbductorSprite, 100 + c.slot);
    if (c.hit) expected_score += 100 + c.slot;
  }
  place(0, 100.0f, 200.0f, kColonistSprite, 0);
  place(4, 10.0f, 200.0f, kColonistSprite, 0);
  press(key::kTab);
  fly(1);
  EXPECT_EQ(game.key_hit[key::kTab], 0);
  for (const Case& c : cases) EXPECT_EQ(game.object_table[c.slot].active, c.hit ? 0 : 1) << c.x;
  EXPECT_EQ(game.object_table[0].active, 1) << "colonists are never touched";
  EXPECT_EQ(game.object_table[4].active, 1);
  EXPECT_EQ(game.score, expected_score);
  EXPECT_EQ(game.smart_bombs, 2);
  EXPECT_EQ(game.flash_timer, 2);
  EXPECT_EQ(game.flash_colour, colour_table[15]);
  // Each explosion at the middle of its object, x + 8 and y + 4, in slot
  // order: slot 10 at x 0 first, then slot 11 at x 304.
  EXPECT_EQ(game.particle_x[0], 8.0f);
  EXPECT_EQ(game.particle_y[0], 124.0f);
  EXPECT_EQ(game.particle_x[8], 312.0f);
  EXPECT_EQ(game.particle_y[8], 124.0f);
  EXPECT_EQ(game.particle_colour[8], 0x1C);
}

// The negative count makes sure that the bomb asks for more than zero and not merely for a count
// other than zero.
TEST_F(SmartBomb, WithNoBombsLeftTabIsSpentAndNothingElse) {
  for (int bombs : {0, -1}) {
    SetUp();
    game.smart_bombs = bombs;
    place(10, 100.0f, 120.0f, kAbductorSprite);
    press(key::kTab);
    fly(1);
    EXPECT_EQ(game.key_hit[key::kTab], 0);
    EXPECT_EQ(game.smart_bombs, bombs);
    EXPECT_EQ(game.flash_timer, 0);
    EXPECT_EQ(game.object_table[10].active, 1);
    EXPECT_EQ(game.score, 0);
  }
}

// The splinters are released during the bomb's own sweep. They wait with active at 0, and the bomb
// passes over such slots, so all five remain.
TEST_F(SmartBomb, AClusterBurstsAndItsSplintersSurviveTheBomb) {
  place(40, 120.0f, 90.0f, kClusterSprite, 1000);
  smart_bomb();
  EXPECT_EQ(game.object_table[40].active, 0);
  EXPECT_EQ(game.score, 1000);
  EXPECT_EQ(splinters_waiting(), 5) << "still waiting to materialise";
}

TEST_F(SmartBomb, ObjectsWaitingToMaterialiseAreNotHit) {
  ObjectSlot& o = place(20, 100.0f, 120.0f, kAbductorSprite);
  // This is the waiting state: not active, with a delay still to run. The bomb is spent all the
  // same, but the object keeps its delay and pays nothing.
  o.active = 0;
  o.spawn_delay = 30;
  smart_bomb();
  EXPECT_EQ(o.spawn_delay, 30);
  EXPECT_EQ(game.score, 0);
  EXPECT_EQ(game.smart_bombs, 2);
}

}  // namespace
