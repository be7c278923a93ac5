/*
 * Places objects, enemy shots and lasers at chosen offsets from the ship or a laser head, runs
 * check_collisions() once and reads the outcome back from the shared game state. The offsets
 * straddle the box edges by a fraction of a column or row, so a changed comparison, rounding or
 * truncation shows up as a wrong hit or miss. Loops call SetUp() again for each case, because a
 * hit leaves ship_destroyed set and the check then tests nothing. The later tests cover several
 * hits in one pass and what a destroyed object leaves behind.
 */
#include <gtest/gtest.h>

#include "ship/collisions.h"
#include "world/world_fixture.h"

namespace {

using Collisions = ShipInWorld;

// The edges are open. Horizontally the object's offset must lie in (-8, 8); vertically the full
// box takes (-4, 8), while splinters and harriers get a narrower (-2, 7). At dy 7.0 a splinter
// passes, while an abductor is still hit at 7.75.
TEST_F(Collisions, TheShipsBoxAgainstObjectsAtItsExactEdges) {
  struct Case {
    int slot, sprite;
    float dx, dy;  // object position minus ship position
    bool hit;
  };
  const Case cases[] = {
      {10, kAbductorSprite, -8.0f, 0.0f, false},
      {10, kAbductorSprite, -7.75f, 0.0f, true},
      {10, kAbductorSprite, 7.75f, 0.0f, true},
      {10, kAbductorSprite, 8.0f, 0.0f, false},
      {10, kAbductorSprite, 0.0f, -4.0f, false},
      {10, kAbductorSprite, 0.0f, -3.75f, true},
      {10, kAbductorSprite, 0.0f, 7.75f, true},
      {10, kAbductorSprite, 0.0f, 8.0f, false},
      {30, 14, 0.0f, -3.75f, true},  // minelayer: the full box
      {50, kSplinterSprite, 0.0f, -2.0f, false},
      {50, kSplinterSprite, 0.0f, -1.75f, true},
      {50, kSplinterSprite, 0.0f, 6.75f, true},
      {50, kSplinterSprite, 0.0f, 7.0f, false},
      {25, kHarrierSprite, 0.0f, -2.0f, false},
      {25, kHarrierSprite, 0.0f, -1.75f, true},
      {25, kHarrierSprite, 0.0f, 6.75f, true},
      {25, kHarrierSprite, 0.0f, 7.0f, false},
      {25, kHarrierSprite, 7.75f, 6.75f, true},
  };
  for (const Case& c : cases) {
    SetUp();
    // Only the column is set here: the row offsets hold because SetUp() leaves the ship on row
    // 100.
    game.ship_x = 100.0f;
    place(c.slot, 100.0f + c.dx, 100.0f + c.dy, c.sprite, 200);
    check_collisions();
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " dx " << c.dx << " dy " << c.dy);
    EXPECT_EQ(game.ship_destroyed, c.hit ? 1 : 0);
    EXPECT_EQ(game.death_timer, c.hit ? 300 : 0);
    EXPECT_EQ(game.object_table[c.slot].active, c.hit ? 0 : 1);
    EXPECT_EQ(game.score, c.hit ? 200 : 0);
  }
}

// The colonist sits exactly on the ship, well inside the box, so only being a colonist can spare
// it.
TEST_F(Collisions, ColonistsNeverHitTheShip) {
  place(0, game.ship_x, game.ship_y, kColonistSprite, 0);
  check_collisions();
  EXPECT_EQ(game.ship_destroyed, 0);
  EXPECT_EQ(game.object_table[0].active, 1);
}

// A shot is tested as a point against open ranges measured from the ship's position: dx in (1, 14)
// and dy in (3, 9). Unlike an object, it stays active after the hit and pays no points.
TEST_F(Collisions, AnEnemyShotHitsInsideItsBoxAndFliesOn) {
  struct Case {
    float dx, dy;  // shot minus ship position
    bool hit;
  };
  const Case cases[] = {
      {1.0f, 5.0f, false}, {1.25f, 5.0f, true}, {13.75f, 5.0f, true}, {14.0f, 5.0f, false},
      {7.0f, 3.0f, false}, {7.0f, 3.25f, true}, {7.0f, 8.75f, true},  {7.0f, 9.0f, false},
  };
  for (const Case& c : cases) {
    SetUp();
    place_shot(7, game.ship_x + c.dx, game.ship_y + c.dy);
    check_collisions();
    SCOPED_TRACE(testing::Message() << "dx " << c.dx << " dy " << c.dy);
    EXPECT_EQ(game.ship_destroyed, c.hit ? 1 : 0);
    EXPECT_EQ(game.death_timer, c.hit ? 300 : 0);
    EXPECT_EQ(game.shot_active[7], 1);
    EXPECT_EQ(game.score, 0);
  }
}

TEST_F(Collisions, TheLaserHeadAgainstObjectBoxes) {
  struct Case {
    int slot, sprite;
    float x, y;  // the head is at column 100, row 100
    bool hit;
  };
  const Case cases[] = {
      // Horizontally the head must lie strictly between x and x + 14.
      {10, kAbductorSprite, 100.0f, 100.0f, false},
      {10, kAbductorSprite, 99.5f, 100.0f, true},
      {10, kAbductorSprite, 86.5f, 100.0f, true},
      {10, kAbductorSprite, 86.0f, 100.0f, false},
      // The full box: the head's row minus y in (-1, 8).
      {10, kAbductorSprite, 93.0f, 101.0f, false},
      {10, kAbductorSprite, 93.0f, 100.5f, true},
      {10, kAbductorSprite, 93.0f, 92.5f, true},
      {10, kAbductorSprite, 93.0f, 92.0f, false},
      // The narrow box: [1, 6).
      {50, kSplinterSprite, 93.0f, 99.5f, false},
      {50, kSplinterSprite, 93.0f, 99.0f, true},
      {50, kSplinterSprite, 93.0f, 94.5f, true},
      {50, kSplinterSprite, 93.0f, 94.0f, false},
      {25, kHarrierSprite, 93.0f, 99.0f, true},
      {25, kHarrierSprite, 93.0f, 94.0f, false},
      // Colonists are shot like anything else and score nothing.
      {3, kColonistSprite, 93.0f, 100.0f, true},
  };
  for (const Case& c : cases) {
    SetUp();
    place(c.slot, c.x, c.y, c.sprite, c.slot == 3 ? 0 : 250);
    place_laser(2, 100, 100);
    check_collisions();
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " x " << c.x << " y " << c.y);
    EXPECT_EQ(game.object_table[c.slot].active, c.hit ? 0 : 1);
    EXPECT_EQ(game.laser_active[2], c.hit ? 0 : 1);
    // Slot 3 holds the colonist, placed with 0 points: the hit removes it and uses up the laser,
    // but leaves the score alone.
    EXPECT_EQ(game.score, c.hit && c.slot != 3 ? 250 : 0);
    EXPECT_EQ(game.ship_destroyed, 0);
  }
}

TEST_F(Collisions, TheShipsBoxIsComparedInDouble) {
  // A splinter 7 - 2^-18 rows below the ship is inside the narrow box:
  // y + 1 = 65 - 2^-18 lies below ship_y + 8 = 65. In float, y + 1 would
  // round to 65 and the splinter would pass.
  game.ship_y = 57.0f;
  // This is 64 - 2^-18, the largest float below 64. Just above 64 floats are 2^-17 apart, so y + 1
  // falls midway between two of them and would round to the even one, 65.
  place(50, game.ship_x, 0x1.fffffep+5f, kSplinterSprite);
  check_collisions();
  EXPECT_EQ(game.ship_destroyed, 1);
  EXPECT_EQ(game.object_table[50].active, 0);
}

TEST_F(Collisions, TheLasersOffsetIsTruncatedFromDouble) {
  struct Case {
    float x;
    bool hit;
  };
  const Case cases[] = {
      // 263 - (x + 7) = 6.99998..., truncated to 6: a hit. In float, x + 7
      // would round to 256 and the offset would be 7, a miss.
      {0x1.f20002p+7f, true},  // 249 + 2^-16
      {249.0f, false},         // the offset is exactly 7
  };
  for (const Case& c : cases) {
    SetUp();
    SCOPED_TRACE(c.x);
    place(12, c.x, 100.0f, kAbductorSprite);
    // Row 104 is 4 below the object's row, inside the full box, so the column alone decides the
    // case.
    place_laser(1, 263, 104);
    check_collisions();
    EXPECT_EQ(game.object_table[12].active, c.hit ? 0 : 1);
    EXPECT_EQ(game.laser_active[1], c.hit ? 0 : 1);
  }
}

// The explosion takes eight particles starting at next_particle, here 60 to 67, and gives them the
// object's colour. Its row is y + 4 either way; only the column depends on what destroyed the
// object.
TEST_F(Collisions, TheExplosionIsCentredOneColumnFurtherForTheShip) {
  enum class By { kShip, kLaser };
  for (By by : {By::kShip, By::kLaser}) {
    SetUp();
    game.next_particle = 60;
    uint8_t colour = 0xE3;
    if (by == By::kShip) {
      place(33, game.ship_x + 3.0f, game.ship_y + 2.0f, 14).colour = colour;
    } else {
      place(33, 193.0f, 98.0f, 14).colour = colour;
      place_laser(0, 200, 100);
    }
    check_collisions();
    // The slot keeps its position after the object is destroyed, so the expected centre can still
    // be worked out from it.
    const ObjectSlot& o = game.object_table[33];
    float centre_x = o.x + (by == By::kShip ? 8.0f : 7.0f);
    SCOPED_TRACE(by == By::kShip ? "by the ship" : "by a laser");
    for (int i = 60; i < 68; ++i) {
      EXPECT_EQ(game.particle_active[i], 1);
      EXPECT_EQ(game.particle_x[i], centre_x);
      EXPECT_EQ(game.particle_y[i], o.y + 4.0f);
      EXPECT_EQ(game.particle_colour[i], colour);
    }
    EXPECT_EQ(game.next_particle, 68);
  }
}

// An object is gone once a laser hits it, so laser 4 finds nothing left in slot 12 and survives,
// while laser 6 still takes slot 13 in the same pass. Two kills at the default 150 points make
// 300.
TEST_F(Collisions, OneLaserPerObjectTheOthersFlyOn) {
  place(12, 93.0f, 100.0f, kAbductorSprite);
  place(13, 193.0f, 100.0f, kAbductorSprite);
  place_laser(1, 100, 100);
  place_laser(4, 100, 102);  // also inside slot 12's box
  place_laser(6, 200, 104);
  check_collisions();
  EXPECT_EQ(game.object_table[12].active, 0);
  EXPECT_EQ(game.object_table[13].active, 0);
  EXPECT_EQ(game.laser_active[1], 0) << "the first laser in order takes it";
  EXPECT_EQ(game.laser_active[4], 1);
  EXPECT_EQ(game.laser_active[6], 0);
  EXPECT_EQ(game.score, 300);
}

// One collision must not end the pass: both enemies go and pay 150 + 250, while the countdown is
// set to 300 once and not added up.
TEST_F(Collisions, TwoOverlappingEnemiesAreBothDestroyedAndScored) {
  place(11, game.ship_x + 2.0f, game.ship_y, kAbductorSprite, 150);
  place(31, game.ship_x - 3.0f, game.ship_y + 1.0f, 14, 250);
  check_collisions();
  EXPECT_EQ(game.object_table[11].active, 0);
  EXPECT_EQ(game.object_table[31].active, 0);
  EXPECT_EQ(game.score, 400);
  EXPECT_EQ(game.death_timer, 300);
}

// A ship hit during the pass must not stop the laser tests: the laser's 250 points are added to
// the 150 from the collision.
TEST_F(Collisions, ALaserStillScoresInTheFrameTheShipIsHit) {
  place(10, game.ship_x, game.ship_y, kAbductorSprite, 150);
  place(35, 193.0f, 100.0f, 14, 250);
  place_laser(0, 200, 100);
  check_collisions();
  EXPECT_EQ(game.ship_destroyed, 1);
  EXPECT_EQ(game.object_table[35].active, 0);
  EXPECT_EQ(game.laser_active[0], 0);
  EXPECT_EQ(game.score, 400);
}

// With ship_destroyed already set on entry, both the ship's box and the lasers are skipped.
// Otherwise the enemy in slot 10 would put the countdown back from 120 to 300.
TEST_F(Collisions, NothingIsTestedWhileTheShipIsDestroyed) {
  game.ship_destroyed = 1;
  game.death_timer = 120;
  place(10, game.ship_x, game.ship_y, kAbductorSprite);
  place(36, 93.0f, 100.0f, 14);
  place_laser(0, 100, 100);
  check_collisions();
  EXPECT_EQ(game.object_table[10].active, 1);
  EXPECT_EQ(game.object_table[36].active, 1);
  EXPECT_EQ(game.laser_active[0], 1);
  EXPECT_EQ(game.death_timer, 120);
  EXPECT_EQ(game.score, 0);
}

// Both ways of destroying a cluster have to release its five splinters, which wait to materialise
// instead of being active at once.
TEST_F(Collisions, AClusterBurstsWhicheverWayItIsDestroyed) {
  enum class By { kShip, kLaser };
  for (By by : {By::kShip, By::kLaser}) {
    SetUp();
    if (by == By::kShip) {
      place(42, game.ship_x + 1.0f, game.ship_y, kClusterSprite, 1000);
    } else {
      place(42, 193.0f, 100.0f, kClusterSprite, 1000);
      place_laser(3, 200, 100);
    }
    check_collisions();
    SCOPED_TRACE(by == By::kShip ? "by the ship" : "by a laser");
    EXPECT_EQ(game.object_table[42].active, 0);
    EXPECT_EQ(game.score, 1000);
    EXPECT_EQ(splinters_waiting(), 5);
    const ObjectSlot& first = game.object_table[kFirstSplinter];
    EXPECT_EQ(first.x, game.object_table[42].x) << "released where the cluster was";
    EXPECT_EQ(first.y, game.object_table[42].y);
  }
}

}  // namespace
