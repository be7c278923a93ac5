/*
 * Pins down what lose_ship changes in the global game state and what it leaves alone. The fixture
 * puts a destroyed ship into the world, each test adds objects, shots or key latches, calls
 * lose_ship, and reads the same globals back. With lives left, the ship restarts and the objects
 * in play are reset, partly from the game's random stream, so the order of draws is tested too. On
 * the last life the text is painted and almost nothing else may change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "enemies/random_control.h"
#include "ship/collisions.h"
#include "state/random.h"
#include "support/number_rule.h"
#include "world/world_fixture.h"

namespace {

// lose_ship called directly, as the countdown calls it at death_timer 1.
class LoseShip : public ShipInWorld {
 protected:
  // Ship and camera values differ from the restart values (x 200 against 40, facing -1 against 1),
  // so a reset that is left out shows. Some tests call this again part way through to begin
  // another round.
  void SetUp() override {
    ShipInWorld::SetUp();
    game.ship_destroyed = 1;
    game.death_timer = 1;
    game.ship_x = 200.0f;
    game.ship_y = 60.0f;
    game.ship_facing = -1;
    game.ship_sprite = 0;
    game.ship_speed = -3.0f;
    game.camera_x = 1234.0f;
  }
};

// The delay is drawn as int(r * 70 + 50): r = 0 gives 50, r = 0.5 gives 85. The 0 of an empty slot
// falls outside the range.
bool fresh_delay(int delay) { return delay >= 50 && delay <= 120; }

TEST_F(LoseShip, WithLivesLeftTheShipStartsAgainAndTheLatchesAreCleared) {
  // Index 200 is set beside the named keys, so clearing only those would fail the loop over the
  // whole table below.
  for (int k : {key::kSpace, key::kEnter, key::kH, key::kF12, 200}) game.key_hit[k] = 1;
  game.score = 4321;
  game.smart_bombs = 2;
  game.wave = 3;
  game.next_harrier = 27;
  game.next_splinter = 61;
  place_laser(4, 100, 80);
  lose_ship();
  EXPECT_EQ(game.lives, 2);
  EXPECT_EQ(game.ship_destroyed, 0);
  EXPECT_EQ(game.death_timer, 0);
  for (int k = 0; k < kKeyCount; ++k) EXPECT_EQ(game.key_hit[k], 0) << k;
  EXPECT_EQ(game.ship_sprite, 2);
  EXPECT_EQ(game.ship_x, 40.0f);
  EXPECT_EQ(game.ship_y, 100.0f);
  EXPECT_EQ(game.ship_speed, 0.0f);
  EXPECT_EQ(game.ship_facing, 1);
  EXPECT_EQ(game.camera_x, 0.0f);
  // Not touched:
  EXPECT_EQ(game.laser_active[4], 1);
  EXPECT_EQ(game.score, 4321);
  EXPECT_EQ(game.smart_bombs, 2);
  EXPECT_EQ(game.wave, 3);
  EXPECT_EQ(game.next_harrier, 27);
  EXPECT_EQ(game.next_splinter, 61);
}

TEST_F(LoseShip, EveryEnemyInPlayGoesBackToMaterialise) {
  struct Case {
    int slot, sprite, state;
    float x_low, x_high;  // where it will reappear
  };
  const Case cases[] = {
      {10, 8, 3, 0.0f, 1600.0f},    // descending onto a colonist
      {11, 8, 2, 0.0f, 1600.0f},    // skimming the ground
      {12, 8, 4, 0.0f, 1600.0f},    // lifting a colonist
      {14, 11, 5, 0.0f, 1600.0f},   // a hunter
      {26, 23, 0, 0.0f, 1600.0f},   // harrier
      {33, 14, 0, 0.0f, 1600.0f},   // minelayer
      {47, 17, 0, 0.0f, 1600.0f},   // cluster
      {58, 20, 4, 700.0f, 710.0f},  // splinter
  };
  // A velocity of 2.0 on both axes tells a kept value from a replaced one: the cluster still has
  // vx 2.0 afterwards, while the harrier's becomes 0.
  for (const Case& c : cases) {
    ObjectSlot& o = place(c.slot, 150.0f, 140.0f, c.sprite);
    o.state = c.state;
    o.vx = 2.0f;
    o.vy = 2.0f;
  }
  game.harrier_timer = 300;
  lose_ship();
  for (const Case& c : cases) {
    const ObjectSlot& o = game.object_table[c.slot];
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(o.active, 0);
    EXPECT_TRUE(fresh_delay(o.spawn_delay)) << o.spawn_delay;
    EXPECT_GE(o.x, c.x_low);
    EXPECT_LE(o.x, c.x_high);
  }
  for (int slot : {11, 12}) EXPECT_EQ(game.object_table[slot].state, 1) << "slot " << slot << " descends again";
  const ObjectSlot& abductor = game.object_table[10];
  EXPECT_EQ(abductor.state, 1) << "the abduction is called off";
  EXPECT_EQ(abductor.y, 51.0f);
  EXPECT_EQ(abductor.vy, 1.0f);
  // The drift is r - 0.5 pushed 0.3 further from zero, so it is never slower than 0.3: r = 0.9
  // gives 0.4, then 0.7.
  EXPECT_GE(std::abs(abductor.vx), 0.3f);
  EXPECT_LE(std::abs(abductor.vx), 0.8f);
  const ObjectSlot& hunter = game.object_table[14];
  EXPECT_EQ(hunter.state, 5) << "a hunter stays a hunter";
  EXPECT_EQ(hunter.y, 51.0f);
  EXPECT_EQ(game.object_table[26].vx, 0.0f);
  EXPECT_EQ(game.object_table[26].y, 140.0f) << "only abductors restart at the top";
  EXPECT_LE(std::abs(game.object_table[33].vx), 2.5f);
  EXPECT_LE(std::abs(game.object_table[33].vy), 2.5f);
  EXPECT_EQ(game.object_table[47].vx, 2.0f);
  EXPECT_EQ(game.object_table[58].vx, 0.0f);
  EXPECT_EQ(game.object_table[58].vy, 0.5f);
  EXPECT_EQ(game.object_table[58].state, 4);
  EXPECT_EQ(game.harrier_timer, 450);
}

TEST_F(LoseShip, TheRandomDrawsComeInSlotOrderPositionFirst) {
  place(10, 150.0f, 140.0f, 8);
  place(30, 150.0f, 140.0f, 14);
  uint32_t start = game.random_state;
  lose_ship();
  const ObjectSlot& abductor = game.object_table[10];
  const ObjectSlot& minelayer = game.object_table[30];
  // Rewinds the generator so the test can repeat the draws lose_ship made. Each unit() call uses
  // up one draw, so the expectations below must stay in this order: three for slot 10, then four
  // for slot 30. An extra or missing draw would shift the ones after it.
  game.random_state = start;
  auto unit = [] { return unit_of_draw(random_int()); };
  EXPECT_EQ(abductor.x, stored(unit() * 1600));
  double v = stored(unit() - 0.5);
  // A v of exactly 0 takes the negative branch and becomes -0.3.
  EXPECT_EQ(abductor.vx, stored(v <= 0 ? v - 0.3 : v + 0.3));
  EXPECT_EQ(abductor.spawn_delay, static_cast<int>(unit() * 70 + 50));
  EXPECT_EQ(minelayer.x, stored(unit() * 1600));
  EXPECT_EQ(minelayer.vx, stored((unit() - 0.5) * 5));
  EXPECT_EQ(minelayer.vy, stored((unit() - 0.5) * 5));
  EXPECT_EQ(minelayer.spawn_delay, static_cast<int>(unit() * 70 + 50));
}

TEST_F(LoseShip, FreshPlacesAreWorkedOutInDoubleAndRoundedOnce) {
  // Each expression is rounded once, when stored; rounding every step in
  // float would leave each of these one bit off.
  // An abductor's drift, draw 81: v = r - 0.5, then v - 0.3 = -0.79753...
  place(10, 150.0f, 140.0f, 8);
  // Draw 0 goes to the abductor's x and draw 81 to its drift, following the position-first order.
  ASSERT_TRUE(force_next_draws(0, 81));
  lose_ship();
  EXPECT_EQ(game.object_table[10].vx, -0x1.985596p-1f);
  // A splinter's x, draw 3276: r * 10 + 700 = 700.99982...
  SetUp();
  place(50, 150.0f, 140.0f, 20);
  // A splinter's x is its first draw, so forcing one is enough.
  force_next_draw(3276);
  lose_ship();
  EXPECT_EQ(game.object_table[50].x, 0x1.5e7ffap+9f);
}

TEST_F(LoseShip, WaitingEnemiesWaitLongerAndEmptySlotsStayEmpty) {
  const int waiting[] = {12, 20, 28, 35, 41, 66};
  for (int s : waiting) {
    ObjectSlot& o = place(s, 300.0f, 100.0f, 8);
    // Inactive with a delay above 0 means waiting to appear; inactive with delay 0 means empty.
    o.active = 0;
    o.spawn_delay = 30;
    o.vx = 1.0f;
  }
  lose_ship();
  for (int s : waiting) {
    EXPECT_EQ(game.object_table[s].spawn_delay, 180) << s;
    EXPECT_EQ(game.object_table[s].x, 300.0f) << s;
  }
  // All the waiting objects were given sprite 8, so slot 28 stops because of its slot number, not
  // its sprite.
  EXPECT_EQ(game.object_table[28].vx, 0.0f) << "every harrier slot stops";
  EXPECT_EQ(game.object_table[35].vx, 1.0f);
  for (int s = kFirstAbductor; s < kObjectSlots; ++s) {
    bool was_waiting = std::find(std::begin(waiting), std::end(waiting), s) != std::end(waiting);
    if (was_waiting) continue;
    EXPECT_EQ(game.object_table[s].spawn_delay, 0) << s;
    EXPECT_EQ(game.object_table[s].active, 0) << s;
  }
}

TEST_F(LoseShip, ColonistsWalkAgainWhereTheyAre) {
  for (int state : {2, 3, 4, 5, 6}) {
    SetUp();
    ObjectSlot& colonist = place(5, 420.0f, 150.0f, kColonistSprite, 0);
    colonist.state = state;
    colonist.vy = 1.7f;
    // State 4 is reset for the active colonist in one of the rounds, so only the active flag
    // explains why this one keeps it.
    ObjectSlot& gone = place(6, 10.0f, 10.0f, kColonistSprite, 0);
    gone.active = 0;
    gone.state = 4;
    lose_ship();
    SCOPED_TRACE(state);
    EXPECT_EQ(colonist.state, 1);
    EXPECT_EQ(colonist.vy, 0.0f);
    EXPECT_LE(std::abs(colonist.vx), 0.5f);
    EXPECT_EQ(colonist.x, 420.0f);
    EXPECT_EQ(colonist.y, 150.0f);
    EXPECT_EQ(colonist.active, 1);
    EXPECT_EQ(gone.state, 4) << "an inactive colonist is left alone";
  }
}

TEST_F(LoseShip, EnemyShotsParticlesAndAwardsAreCleared) {
  place_shot(3, 100.0f, 100.0f);
  game.particle_active[17] = 1;
  game.award_active[2] = 1;
  lose_ship();
  EXPECT_EQ(game.shot_active[3], 0);
  EXPECT_EQ(game.particle_active[17], 0);
  EXPECT_EQ(game.award_active[2], 0);
}

TEST_F(LoseShip, TheLastLifeWritesGameOverAtCell15Row14) {
  // Each glyph painted in its own code, so the cells spell out the text.
  for (int ch = 0; ch < kGlyphCount; ++ch) {
    // Any pixel of a painted cell then reads as its character code, for example 71 for G.
    for (int b = 0; b < kGlyphBytes; ++b) game.font_glyphs[ch * kGlyphBytes + b] = static_cast<uint8_t>(ch);
  }
  game.lives = 1;
  lose_ship();
  const char expected[] = "GAME OVER";
  for (int k = 0; k < 9; ++k) {
    // The first cell starts at x = 120, y = 112 and the ninth at x = 184. Checking the top left
    // and bottom right pixels shows that the glyph fills its cell.
    int x = 8 * (15 + k), y = 8 * 14;
    EXPECT_EQ(game.frame_buffer[y * kScreenWidth + x], expected[k]) << k;
    EXPECT_EQ(game.frame_buffer[(y + 7) * kScreenWidth + x + 7], expected[k]) << k;
  }
  EXPECT_EQ(game.frame_buffer[8 * 14 * kScreenWidth + 8 * 14], 0) << "nothing before the text";
  EXPECT_EQ(game.frame_buffer[8 * 14 * kScreenWidth + 8 * 24], 0) << "nothing after it";
}

TEST_F(LoseShip, TheLastLifeLeavesEverythingButTheSpaceLatch) {
  game.lives = 1;
  place(15, 150.0f, 140.0f, 8);
  place_shot(3, 100.0f, 100.0f);
  game.key_hit[key::kSpace] = 1;
  // Enter is latched as well, so clearing the whole table, as happens with lives left, would fail
  // here.
  game.key_hit[key::kEnter] = 1;
  lose_ship();
  EXPECT_EQ(game.lives, 0);
  EXPECT_EQ(game.key_hit[key::kSpace], 0);
  EXPECT_EQ(game.key_hit[key::kEnter], 1);
  // Both stay at 1 here, whereas losing a ship with lives left sets them to 0.
  EXPECT_EQ(game.ship_destroyed, 1);
  EXPECT_EQ(game.death_timer, 1);
  EXPECT_EQ(game.ship_x, 200.0f);
  EXPECT_EQ(game.camera_x, 1234.0f);
  EXPECT_EQ(game.object_table[15].active, 1);
  EXPECT_EQ(game.shot_active[3], 1);
}

}  // namespace
