#include <gtest/gtest.h>

#include <cmath>

#include "enemies/abduction.h"
#include "enemies/motion.h"
#include "enemies/random_control.h"
#include "gfx/frame_buffer.h"
#include "ship/collisions.h"
#include "support/fresh_game.h"

namespace {

constexpr int kGround = 200;  // flat ground everywhere in these tests

class Abduction : public FreshGame {
 protected:
  void SetUp() override {
    FreshGame::SetUp();
    for (int32_t& row : game.terrain_height) row = kGround;
    game.ship_x = 40;
    game.ship_y = 100;
    game.ship_facing = 1;
    game.abductor_lift_speed = -0.2f;
    game.lives = 3;
    game.smart_bombs = 3;
    game.next_bonus_score = 10000;
  }
  static ObjectSlot& colonist(int slot, float x, float y, int state) {
    ObjectSlot& c = game.object_table[slot];
    c.active = 1;
    c.x = x;
    c.y = y;
    c.state = state;
    c.sprite = 26;
    c.colour = colour_table[11];
    return c;
  }
  static ObjectSlot& abductor(int slot, float x, float y, int state, int partner = 0) {
    ObjectSlot& a = game.object_table[slot];
    a.active = 1;
    a.x = x;
    a.y = y;
    a.state = state;
    a.partner = partner;
    a.sprite = 8;
    a.colour = colour_table[10];
    return a;
  }
  // The three steps of a frame that move colonists and abductors, in frame
  // order: object motion, then abduction.
  static void frame() {
    move_objects();
    update_abductors();
  }
  static int live_awards() {
    int n = 0;
    for (int i = 0; i < kAwardSlots; ++i) n += game.award_active[i];
    return n;
  }
  static int live_particles() {
    int n = 0;
    for (int i = 0; i < kParticleSlots; ++i) n += game.particle_active[i] != 0;
    return n;
  }
};

TEST_F(Abduction, AWalkingColonistIsKeptOnTheGround) {
  ObjectSlot& c = colonist(4, 300, 150, 1);
  game.terrain_height[1000 + 300 + 7] = 180;  // the column under its middle
  game.camera_x = 1000.75f;
  update_abductors();
  EXPECT_EQ(c.y, 184);
}

TEST_F(Abduction, TwoAbductorsOverOneColonistBothSeizeIt) {
  ObjectSlot& c = colonist(3, 100, 150, 1);
  c.vx = 0.3f;
  abductor(11, 99, 184, 2);
  abductor(14, 101.4f, 184, 2);
  abductor(17, 101.5f, 184, 2);  // 1.5 away: not close enough
  abductor(18, 98.5f, 184, 2);   // -1.5 away: neither
  abductor(12, 100, 184, 1);     // still descending
  abductor(13, 100, 184, 2).active = 0;
  update_abductors();
  for (int j : {11, 14}) {
    const ObjectSlot& a = game.object_table[j];
    EXPECT_EQ(a.state, 3) << j;
    EXPECT_EQ(a.partner, 3) << j;
    EXPECT_EQ(a.vx, 0) << j;
    EXPECT_EQ(a.vy, 0.25f) << j;
  }
  for (int j : {17, 18, 13}) EXPECT_EQ(game.object_table[j].state, 2) << j;
  EXPECT_EQ(game.object_table[12].state, 1);
  // Linked to the higher-numbered one, standing still.
  EXPECT_EQ(c.partner, 14);
  EXPECT_EQ(c.state, 2);
  EXPECT_EQ(c.vx, 0);
  EXPECT_EQ(c.y, kGround + 4);
}

TEST_F(Abduction, TheAbductorGripsWhenLessThanEightRowsAbove) {
  struct {
    float gap;
    bool grips;
  } cases[] = {{8.0f, false}, {7.9f, true}, {-3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gap);
    ObjectSlot& col = colonist(2, 100, 204, 2);
    col.partner = 20;
    ObjectSlot& a = abductor(20, 100, 204 - c.gap, 3, 2);
    a.vy = 0.25f;
    game.abductor_lift_speed = -0.35f;
    update_abductors();
    EXPECT_EQ(a.state, c.grips ? 4 : 3);
    EXPECT_EQ(a.vy, c.grips ? -0.35f : 0.25f);
    EXPECT_EQ(col.state, c.grips ? 3 : 2);
    // Hangs nine rows below from the frame of the grip.
    EXPECT_EQ(col.y, c.grips ? a.y + 9 : 204);
  }
}

TEST_F(Abduction, AtTheTopTheColonistIsLostAndTheAbductorHunts) {
  ObjectSlot& c = colonist(6, 100, 70, 3);
  c.partner = 15;
  ObjectSlot& a = abductor(15, 100, 51.5f, 4, 6);
  update_abductors();
  EXPECT_EQ(a.state, 4);  // not yet at the top
  a.y = 51;
  update_abductors();
  EXPECT_EQ(c.active, 0);
  EXPECT_EQ(c.y, 60);
  EXPECT_EQ(live_particles(), 0);  // vanishes without an explosion
  EXPECT_EQ(a.state, 5);
  EXPECT_EQ(a.sprite, 11);
  EXPECT_EQ(a.colour, colour_table[13]);
  EXPECT_EQ(a.ai_timer, 1);
  // Its cry on the noise voice.
  EXPECT_EQ(synth.voices[0].level, 20 * 4);
  EXPECT_EQ(synth.voices[0].frequency, 141.0f);
  EXPECT_EQ(synth.voices[0].duration, 25.0f);
  EXPECT_EQ(synth.voices[0].decay, 6.0f * 4);
  EXPECT_EQ(synth.voices[0].slide, -25.0f);
  EXPECT_EQ(game.score, 0);
}

TEST_F(Abduction, AShotColonistsAbductorStartsAgainFromTheTop) {
  // Lifted from the ground, the colonist is shot on the way up.
  ObjectSlot& c = colonist(1, 300, 204, 2);
  c.partner = 10;
  ObjectSlot& a = abductor(10, 300, 197, 3, 1);
  a.vy = 0.25f;
  frame();
  ASSERT_EQ(a.state, 4);
  for (int n = 0; n < 40; ++n) frame();
  c.active = 0;  // a laser hit
  auto drift = peek_units<1>();
  int frames = 0;
  while (a.state == 4 && frames < 1000) {
    frame();
    ++frames;
  }
  EXPECT_EQ(a.state, 1);
  EXPECT_EQ(a.y, 51);
  EXPECT_EQ(a.sprite, 8);
  EXPECT_EQ(a.vy, 1);
  float v = drift[0] - 0.5f;
  EXPECT_FLOAT_EQ(a.vx, v <= 0 ? v - 0.3f : v + 0.3f);
  EXPECT_EQ(synth.voices[0].level, 0);
  // It goes down to skim the ground again, looking for another colonist.
  for (int n = 0; n < 200 && a.state == 1; ++n) frame();
  EXPECT_EQ(a.state, 2);
  EXPECT_EQ(a.y, kGround - 16);
}

TEST_F(Abduction, ALiftedColonistFallsFromRestWhenItsAbductorIsDestroyed) {
  ObjectSlot& c = colonist(5, 200, 150, 3);
  ObjectSlot& a = abductor(19, 200, 141, 4, 5);
  a.active = 0;
  update_abductors();
  EXPECT_EQ(c.state, 4);
  EXPECT_FLOAT_EQ(c.vy, 0.008f);
}

TEST_F(Abduction, AColonistInState2WithoutItsAbductorJustStands) {
  ObjectSlot& c = colonist(5, 200, 204, 2);
  abductor(19, 200, 184, 3, 5).active = 0;
  abductor(21, 200, 184, 2);  // a skimming one cannot seize it either
  for (int n = 0; n < 5; ++n) frame();
  EXPECT_EQ(c.state, 2);
  EXPECT_EQ(c.y, 204);
  EXPECT_EQ(game.object_table[21].state, 2);
}

struct FallCase {
  float from_y;  // the colonist's row when its abductor is shot
  int frames;    // frames of falling until it passes the ground
  bool survives;
};

class Falls : public Abduction, public testing::WithParamInterface<FallCase> {};

TEST_P(Falls, SafeBelowAFallSpeedOf08FatalAbove) {
  const FallCase& fall = GetParam();
  ObjectSlot& c = colonist(7, 200, fall.from_y, 3);
  c.partner = 22;  // its abductor, already destroyed
  int frames = 0;
  while (c.state != 1 && frames < 500) {
    frame();
    ++frames;
  }
  EXPECT_EQ(frames, fall.frames);
  EXPECT_GT(c.y, kGround);
  EXPECT_EQ(c.vy, 0);
  EXPECT_GE(c.vx, -0.5f);
  EXPECT_LE(c.vx, 0.5f);
  if (fall.survives) {
    EXPECT_EQ(c.active, 1);
    EXPECT_EQ(game.score, 250);
    EXPECT_EQ(live_awards(), 1);
    EXPECT_EQ(game.award_sprite[0], 29);
    EXPECT_EQ(game.award_x[0], 200);
    EXPECT_EQ(live_particles(), 0);
  } else {
    EXPECT_EQ(c.active, 0);
    EXPECT_EQ(game.score, 0);
    EXPECT_EQ(live_awards(), 0);
    EXPECT_EQ(live_particles(), 8);
    EXPECT_EQ(game.particle_colour[0], colour_table[11]);
    // At the middle of the colonist where it passed the ground: x + 8, y + 4.
    EXPECT_EQ(game.particle_x[0], 208.0f);
    EXPECT_EQ(game.particle_y[0], c.y + 4.0f);
  }
}

// Frame k of the fall moves the colonist by 0.008 (k - 1) and leaves it
// falling at 0.008 k; the 100th frame's 0.8000002 is above 0.8.
INSTANTIATE_TEST_SUITE_P(FromRest, Falls,
                         testing::Values(FallCase{199.5f, 12, true},                           // just above the ground
                                         FallCase{190, 51, true}, FallCase{161.5f, 99, true},  // lands at 0.792
                                         FallCase{160.5f, 100, false},  // 40 rows: lands at 0.8000002
                                         FallCase{120, 142, false}));

struct CatchCase {
  float dx, dy;  // colonist minus ship
  bool caught;
};

class CatchBox : public Abduction, public testing::WithParamInterface<CatchCase> {};

TEST_P(CatchBox, StrictlyInsideEightEitherWayAndZeroToElevenBelow) {
  const CatchCase& k = GetParam();
  ObjectSlot& c = colonist(0, 100, 150, 4);
  game.ship_x = 100 - k.dx;
  game.ship_y = 150 - k.dy;
  update_abductors();
  EXPECT_EQ(c.state, k.caught ? 5 : 4);
  EXPECT_EQ(game.score, k.caught ? 500 : 0);
  if (k.caught) {
    EXPECT_EQ(game.award_sprite[0], 32);
    EXPECT_EQ(game.award_x[0], 100);  // where it was caught
    EXPECT_EQ(game.award_y[0], 150);
    // The catch's sound is tone 2: notes of 36 and 24.
    EXPECT_EQ(game.award_pitch_base, 30.0f);
    EXPECT_EQ(game.award_pitch_step, 1.5f);
    // Then carried at once: two columns behind the nose, nine rows below.
    EXPECT_EQ(c.x, game.ship_x - 2);
    EXPECT_EQ(c.y, game.ship_y + 9);
  }
}

INSTANTIATE_TEST_SUITE_P(Edges, CatchBox,
                         testing::Values(CatchCase{0, 5, true}, CatchCase{7.9f, 0.1f, true},
                                         CatchCase{-7.9f, 10.9f, true}, CatchCase{8, 5, false}, CatchCase{-8, 5, false},
                                         CatchCase{0, 0, false}, CatchCase{0, 11, false}, CatchCase{0, -3, false}));

TEST_F(Abduction, NoCatchWhileTheShipIsDestroyed) {
  ObjectSlot& c = colonist(0, 100, 150, 4);
  game.ship_x = 100;
  game.ship_y = 145;
  game.ship_destroyed = 1;
  update_abductors();
  EXPECT_EQ(c.state, 4);
}

TEST_F(Abduction, ACatchInTheFrameItPassesTheGroundPaysOnTopOfTheLanding) {
  struct {
    float vy;
    bool lives;
    int score;
  } cases[] = {{0.3f, true, 250 + 500}, {0.85f, false, 500}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.vy);
    game.score = 0;
    ObjectSlot& c = colonist(8, 100, kGround + 0.5f, 4);
    c.vy = k.vy;
    game.ship_x = 100;
    game.ship_y = 190.5f;  // carried 9 rows below: 199.5, not below the ground
    update_abductors();
    EXPECT_EQ(c.active, k.lives ? 1 : 0);
    EXPECT_EQ(c.state, 5);
    EXPECT_EQ(game.score, k.score);
    EXPECT_EQ(c.y, 199.5f);
  }
}

TEST_F(Abduction, CaughtLowOverTheGroundAndSetDownInOneFrame) {
  ObjectSlot& c = colonist(9, 120, 198, 4);
  c.vy = 0.2f;
  game.ship_x = 118;
  game.ship_y = 193;  // carried at 202, below the ground row
  game.ship_facing = -1;
  game.ship_speed = -1.5f;
  game.next_award = 4;
  update_abductors();
  EXPECT_EQ(c.state, 1);
  EXPECT_EQ(c.vy, 0);
  EXPECT_GE(c.vx, -0.5f);
  EXPECT_LE(c.vx, 0.5f);
  EXPECT_EQ(c.x, 120);  // 118 + 2 facing left
  EXPECT_EQ(c.y, 202);
  EXPECT_EQ(game.score, 1000);
  // Two 500 awards, the second at the place of setting down; the pool wraps.
  EXPECT_EQ(game.award_active[4] + game.award_active[0], 2);
  EXPECT_EQ(game.award_sprite[4], 32);
  EXPECT_EQ(game.award_sprite[0], 32);
  EXPECT_EQ(game.award_y[4], 198);
  EXPECT_EQ(game.award_y[0], 202);
  EXPECT_EQ(game.award_vx[0], -1.5f);
  EXPECT_EQ(game.next_award, 1);
  // The sound of the setting down: tone 1.
  EXPECT_EQ(game.award_pitch_base, 20.0f);
  EXPECT_EQ(game.award_pitch_step, 1.0f);
}

TEST_F(Abduction, SettingDownNeedsTheCarriedPositionBelowTheGround) {
  ObjectSlot& c = colonist(3, 100, 150, 5);
  struct {
    float ship_y;
    int state;
  } steps[] = {{180, 5}, {191, 5}, {191.5f, 1}};
  for (const auto& s : steps) {
    game.ship_y = s.ship_y;
    update_abductors();
    EXPECT_EQ(c.state, s.state) << s.ship_y;
  }
  EXPECT_EQ(game.score, 500);
}

TEST_F(Abduction, TheShipsDestructionLeavesItsColonistHangingUntilTheNextShip) {
  ObjectSlot& c = colonist(2, 0, 0, 5);
  c.vx = 0.4f;
  c.vy = 0.5f;
  game.ship_x = 150;
  game.ship_y = 120;
  update_abductors();
  ASSERT_EQ(c.state, 5);
  game.ship_destroyed = 1;
  game.death_timer = 300;
  update_abductors();
  EXPECT_EQ(c.state, 6);
  EXPECT_EQ(c.vx, 0);
  EXPECT_EQ(c.vy, 0);
  for (int n = 0; n < 30; ++n) update_abductors();
  EXPECT_EQ(c.state, 6);
  EXPECT_EQ(c.x, 148);
  EXPECT_EQ(c.y, 129);
  // The next ship puts it back to walking; the next abduction step grounds it.
  lose_ship();
  EXPECT_EQ(c.state, 1);
  update_abductors();
  EXPECT_EQ(c.y, kGround + 4);
}

}  // namespace
