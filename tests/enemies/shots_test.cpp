/*
 * Checks enemy fire: which objects may shoot, how a shot is aimed, how it moves and expires, and
 * how the ring of shots is reused. Tests place objects in chosen slots, since the slot number
 * decides the kind. They then call update_enemy_fire, which makes the chance draw and also moves
 * the shots, or fire_enemy_shot, which fires from a slot without that draw. Forced or peeked draws
 * make the random parts exact, and have to be arranged just before the call that uses them.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

#include "enemies/random_control.h"
#include "enemies/shots.h"
#include "support/fresh_game.h"
#include "support/number_rule.h"

namespace {

class EnemyShots : public FreshGame {
 protected:
  // Puts the ship at (40, 100), the target on which the aim figures in this file are worked out.
  void SetUp() override {
    FreshGame::SetUp();
    game.ship_x = 40;
    game.ship_y = 100;
  }
  // Sets only the active flag and the position; the other fields stay as they were. The reference
  // returned is to the live slot, so a test can change it further.
  ObjectSlot& place(int slot, float x, float y) {
    ObjectSlot& o = game.object_table[slot];
    o.active = 1;
    o.x = x;
    o.y = y;
    return o;
  }
  int live_shots() const {
    int n = 0;
    for (int i = 0; i < kShotSlots; ++i) n += game.shot_active[i] != 0;
    return n;
  }
};

struct FireCase {
  int slot;
  float x;
  bool draws;  // a chance draw is made for it
};

class FiringChance : public EnemyShots, public testing::WithParamInterface<FireCase> {};

TEST_P(FiringChance, OneDrawPerFiringKindInView) {
  const FireCase& c = GetParam();
  place(c.slot, c.x, 120);
  // Has to come before the state is saved on the next line, because forcing a draw replaces the
  // stream's state.
  force_next_draw(kRandomMax);  // 1.0: fires whenever a draw is made
  uint32_t before = game.random_state;
  update_enemy_fire();
  // A shot takes two more draws for its spread.
  EXPECT_EQ(draws_since(before), c.draws ? 3 : 0);
  EXPECT_EQ(game.shot_active[0], c.draws ? 1 : 0);
}

// The x cases pin the view as 0 up to but not including 320. The slot cases pin the firing ranges
// from both sides: 10 to 39 and 50 to 69 may fire, while 0 to 9, 40 to 49 and 70 do not.
INSTANTIATE_TEST_SUITE_P(KindsAndEdges, FiringChance,
                         testing::Values(FireCase{10, 0.0f, true},  // left edge fires
                                         FireCase{10, 319.9f, true},
                                         FireCase{10, 320.0f, false},   // right edge does not
                                         FireCase{10, 1599.0f, false},  // just left of the view
                                         FireCase{10, -0.5f, false},
                                         FireCase{24, 100, true},  // hunters are abductor slots
                                         FireCase{25, 100, true},  // harrier
                                         FireCase{39, 100, true},  // minelayer
                                         FireCase{50, 100, true},  // splinter
                                         FireCase{69, 100, true}, FireCase{0, 100, false},      // colonists never fire
                                         FireCase{9, 100, false}, FireCase{40, 100, false},     // clusters never fire
                                         FireCase{49, 100, false}, FireCase{70, 100, false}));  // past the splinters

TEST_F(EnemyShots, InactiveObjectsInViewTakeNoDraw) {
  place(10, 100, 120).active = 0;
  uint32_t before = game.random_state;
  update_enemy_fire();
  EXPECT_EQ(draws_since(before), 0);
}

TEST_F(EnemyShots, TheChanceTestIsStrictlyAbove0994) {
  // The stream gives k / 32767; 32570 is the last value not above 0.994
  // (0.99398...) and 32571 the first above it (0.99401...).
  struct {
    int draw;
    int fired;
  } cases[] = {{32570, 0}, {32571, 1}, {0, 0}, {kRandomMax, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.draw);
    // Also sets next_shot back to 0, so that the result of each case is found in entry 0.
    clear_enemy_shots();
    place(10, 100, 120);
    force_next_draw(c.draw);
    update_enemy_fire();
    EXPECT_EQ(game.shot_active[0], c.fired);
  }
}

TEST_F(EnemyShots, FiringOrderIsAbductorsToMinelayersThenSplinters) {
  // The forced first draw goes to the first slot in firing order.
  struct {
    int first, later;
  } cases[] = {{39, 50}, {10, 39}, {25, 69}, {10, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    for (ObjectSlot& o : game.object_table) o = ObjectSlot{};
    clear_enemy_shots();
    // The later slot is placed first, so the outcome depends on slot order and not on the order of
    // placing.
    place(c.later, 200, 120);
    place(c.first, 100, 120);
    force_next_draw(kRandomMax);
    update_enemy_fire();
    ASSERT_EQ(game.shot_active[0], 1);
    // Taking the velocity off undoes the move made in the firing call and gives the starting
    // point, y 120 + 4.
    EXPECT_FLOAT_EQ(game.shot_y[0] - game.shot_vy[0], 124);
    EXPECT_FLOAT_EQ(game.shot_x[0] - game.shot_vx[0], 108);  // from the first slot, x + 8
  }
}

// The aim is the offset from firer to ship divided by their distance, with the ship's speed added
// to x. From (140, 100) the offset is -100 over a distance of 100, so -1; at ship speed 3 that
// becomes 2. Offsets are taken between the plain positions, not from the middle where the shot
// starts: a firer at x 40 gets a sideways speed of 0 though its shot leaves from x 48.
struct AimCase {
  const char* what;
  float firer_x, firer_y, ship_speed;
  double aim_vx, aim_vy;  // velocity before the spread, in double
};

class ShotAim : public EnemyShots, public testing::WithParamInterface<AimCase> {};

TEST_P(ShotAim, LeavesTheFirersMiddleTowardsTheShip) {
  const AimCase& c = GetParam();
  game.ship_speed = c.ship_speed;
  place(12, c.firer_x, c.firer_y);
  // An entry in the middle of the ring, to show that the shot goes where next_shot points and that
  // the index then moves on by one.
  game.next_shot = 7;
  // Read before firing, because the shot takes these same two draws: the first spreads x, the
  // second y.
  auto spread = peek_units<2>();
  fire_enemy_shot(12);
  EXPECT_EQ(game.shot_active[7], 1);
  EXPECT_EQ(game.shot_timer[7], 300);
  EXPECT_FLOAT_EQ(game.shot_x[7], c.firer_x + 8);
  EXPECT_FLOAT_EQ(game.shot_y[7], c.firer_y + 4);
  // A unit value of 0 to 1 becomes a spread of -0.2 to 0.2. For the level shot, a draw of 1 gives
  // -1 + 0.2 = -0.8.
  EXPECT_EQ(game.shot_vx[7], stored(c.aim_vx + (spread[0] - 0.5) * 0.4));
  EXPECT_EQ(game.shot_vy[7], stored(c.aim_vy + (spread[1] - 0.5) * 0.4));
  EXPECT_LE(std::fabs(game.shot_vx[7] - c.aim_vx), 0.2f + 1e-6f);
  EXPECT_LE(std::fabs(game.shot_vy[7] - c.aim_vy), 0.2f + 1e-6f);
  EXPECT_EQ(game.next_shot, 8);
}

INSTANTIATE_TEST_SUITE_P(Figures, ShotAim,
                         testing::Values(AimCase{"level, to the right", 140, 100, 0, -1, 0},
                                         AimCase{"cruising ship keeps pace", 140, 100, 3, 2, 0},
                                         AimCase{"cruising left", 140, 100, -2.5f, -3.5, 0},
                                         AimCase{"straight above", 40, 0, 0, 0, 1},
                                         AimCase{"3-4-5 at 100 units", 100, 180, 0, -0.6, -0.8},
                                         // Closer than 10 units the distance is held at 10.
                                         AimCase{"3-4-5 at 5 units", 43, 104, 0, -0.3, -0.4},
                                         AimCase{"on the ship", 40, 100, 0, 0, 0}),
                         [](const testing::TestParamInfo<AimCase>& info) {
                           std::string name = info.param.what;
                           for (char& ch : name) {
                             // Test names may hold only letters, digits and underscores, so "3-4-5
                             // at 5 units" becomes "3_4_5_at_5_units". The cast is needed because
                             // isalnum is undefined for negative char values.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST_F(EnemyShots, AShotsVelocityIsWorkedOutInDoubleAndRoundedOnce) {
  // From (200, 60), draw 3 for both spreads: dx / dist + speed + spread and
  // dy / dist + spread each in double, stored once. Float steps would give
  // -0x1.2b8c0ep+0 and 0x1.5cc078p-5.
  place(10, 200, 60);
  // Not every pair of draws follows one another in the stream, so the helper can fail; the exact
  // figures below mean nothing unless it succeeded.
  ASSERT_TRUE(force_next_draws(3, 3));
  fire_enemy_shot(10);
  EXPECT_EQ(game.shot_vx[0], -0x1.2b8c10p+0f);
  EXPECT_EQ(game.shot_vy[0], 0x1.5cc07ap-5f);
}

TEST_F(EnemyShots, AShotMovesByItsSpeedLessTheScrollInOneRounding) {
  // 121.1 + (-0.31 - 4.1) = 116.69, stored once as 0x1.d2c28ep+6 (rounding
  // the difference first would give 0x1.d2c290p+6).
  game.shot_x[4] = 121.1f;
  game.shot_vx[4] = -0.31f;
  game.scroll_delta = 4.1f;
  // Entry 4 is never marked active here, yet it moves: the update shifts positions whether or not
  // the entry is live.
  update_enemy_fire();
  EXPECT_EQ(game.shot_x[4], 0x1.d2c28ep+6f);
}

TEST_F(EnemyShots, MinelayersLeaveMinesButDrawTheSpreadAnyway) {
  for (int slot : {30, 39}) {
    SCOPED_TRACE(slot);
    place(slot, 140, 60);
    // A moving ship, to show that a mine does not take on its speed as an aimed shot does.
    game.ship_speed = 4;
    uint32_t before = game.random_state;
    fire_enemy_shot(slot);
    EXPECT_EQ(draws_since(before), 2);
    // next_shot already points past the new entry, hence the - 1. That works here because the few
    // shots fired do not wrap the ring.
    EXPECT_EQ(game.shot_vx[game.next_shot - 1], 0);
    EXPECT_EQ(game.shot_vy[game.next_shot - 1], 0);
    EXPECT_FLOAT_EQ(game.shot_x[game.next_shot - 1], 148);
  }
  // Their neighbours fire moving shots.
  for (int slot : {29, 50}) {
    place(slot, 140, 60);
    fire_enemy_shot(slot);
    EXPECT_NE(game.shot_vx[game.next_shot - 1], 0) << slot;
  }
}

TEST_F(EnemyShots, AMineKeepsItsWorldPlaceAndLives300Frames) {
  place(33, 100, 120);
  game.scroll_delta = 2;  // the ship cruising right
  force_next_draw(kRandomMax);
  update_enemy_fire();
  // With its firer gone, no further shot can be fired during the calls below.
  game.object_table[33].active = 0;
  for (int call = 1; call <= 301; ++call) {
    // The first call was made above, when the mine was laid, so the loop only checks its result.
    if (call > 1) update_enemy_fire();
    SCOPED_TRACE(call);
    // Screen x falls by the scroll, so camera_x + shot_x stays put.
    EXPECT_FLOAT_EQ(game.shot_x[0], 108.0f - 2.0f * call);
    EXPECT_FLOAT_EQ(game.shot_y[0], 124);
    // The timer starts at 300 and loses one per call, the firing call included. It reaches 0 in
    // call 300 with the mine still live, and call 301 removes it.
    EXPECT_EQ(game.shot_active[0], call <= 300 ? 1 : 0);
  }
}

TEST_F(EnemyShots, AShotFirstMovesInTheCallThatFiresIt) {
  place(15, 140, 100);
  force_next_draw(kRandomMax);
  update_enemy_fire();
  EXPECT_FLOAT_EQ(game.shot_x[0], 148 + game.shot_vx[0]);
  EXPECT_FLOAT_EQ(game.shot_y[0], 104 + game.shot_vy[0]);
  // The aim is -1 and the spread adds at most 0.2, so the slowest shot has -0.8; the bound leaves
  // a little room for rounding.
  EXPECT_LT(game.shot_vx[0], -0.79f);
  EXPECT_EQ(game.shot_timer[0], 299);
}

TEST_F(EnemyShots, TheTwentyFirstShotTakesTheOldestEntry) {
  ObjectSlot& firer = place(20, 0, 100);
  for (int n = 0; n < 21; ++n) {
    // Moves the firer one unit per shot, so that a shot's x tells which one it is: shot n starts
    // at n + 8.
    firer.x = static_cast<float>(n);
    fire_enemy_shot(20);
  }
  EXPECT_EQ(live_shots(), 20);
  EXPECT_EQ(game.next_shot, 1);
  EXPECT_FLOAT_EQ(game.shot_x[0], 20 + 8);  // the 21st overwrote the first
  EXPECT_FLOAT_EQ(game.shot_x[1], 1 + 8);
  EXPECT_EQ(game.shot_timer[0], 300);
}

TEST_F(EnemyShots, TheShotsCueSoundsOnlyOnASilentNoiseVoice) {
  place(10, 140, 100);
  fire_enemy_shot(10);
  EXPECT_EQ(synth.voices[0].level, 15 * 4);
  EXPECT_EQ(synth.voices[0].frequency, 250.0f);
  EXPECT_EQ(synth.voices[0].duration, 2.0f);
  // A laser or explosion sounding on the noise voice is not cut short.
  on_audio_thread([] {
    synth.voices[0] = SynthVoice{};
    synth.voices[0].level = 3;
    synth.voices[0].frequency = 100.0f;
  });
  fire_enemy_shot(10);
  EXPECT_EQ(synth.voices[0].level, 3);
  EXPECT_EQ(synth.voices[0].frequency, 100.0f);
  // Only the sound is held back. The second shot was still fired and took its entry.
  EXPECT_EQ(game.next_shot, 2);
}

TEST_F(EnemyShots, ClearingEmptiesEveryEntry) {
  // Fills all the fields with non-zero values. Unlike clear_awards, this clearing must also wipe
  // positions and speeds, not just the active flags.
  for (int n = 0; n < kShotSlots; ++n) {
    game.shot_active[n] = 1;
    game.shot_timer[n] = 17;
    game.shot_x[n] = game.shot_y[n] = game.shot_vx[n] = game.shot_vy[n] = 3.5f;
  }
  game.next_shot = 13;
  clear_enemy_shots();
  EXPECT_EQ(game.next_shot, 0);
  for (int n = 0; n < kShotSlots; ++n) {
    EXPECT_EQ(game.shot_active[n] | game.shot_timer[n], 0) << n;
    EXPECT_EQ(game.shot_x[n], 0);
    EXPECT_EQ(game.shot_y[n], 0);
    EXPECT_EQ(game.shot_vx[n], 0);
    EXPECT_EQ(game.shot_vy[n], 0);
  }
}

}  // namespace
