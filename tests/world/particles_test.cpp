#include <gtest/gtest.h>

#include "state/game_state.h"
#include "support/fresh_game.h"
#include "world/particles.h"

namespace {

using Particles = FreshGame;

struct Expected {
  float x, y, vx, vy;
};

void expect_particles(int first, const Expected (&expected)[8], uint8_t colour) {
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    int i = (first + k) % kParticleSlots;
    EXPECT_EQ(game.particle_active[i], 1);
    EXPECT_EQ(game.particle_x[i], expected[k].x);
    EXPECT_EQ(game.particle_y[i], expected[k].y);
    EXPECT_EQ(game.particle_vx[i], expected[k].vx);
    EXPECT_EQ(game.particle_vy[i], expected[k].vy);
    EXPECT_EQ(game.particle_timer[i], 50);
    EXPECT_EQ(game.particle_colour[i], colour);
  }
}

void update_times(int n) {
  for (int k = 0; k < n; ++k) update_particles();
}

}  // namespace

TEST_F(Particles, ExplosionFliesOutFromThePoint) {
  game.next_particle = 116;  // also crosses the end of the ring
  explode_at(300, 120, 0xE0);
  const Expected expected[8] = {{300, 120, 1, 0}, {300, 120, -1, 0}, {300, 120, 0, 1},  {300, 120, 0, -1},
                                {300, 120, 2, 2}, {300, 120, -2, 2}, {300, 120, 2, -2}, {300, 120, -2, -2}};
  expect_particles(116, expected, 0xE0);
  EXPECT_EQ(game.next_particle, 4);

  // After 50 updates: the axis sparks 50 away, the diagonal ones 100 on each axis.
  update_times(50);
  const Expected spread[8] = {{350, 120, 1, 0}, {250, 120, -1, 0}, {300, 170, 0, 1}, {300, 70, 0, -1},
                              {400, 220, 2, 2}, {200, 220, -2, 2}, {400, 20, 2, -2}, {200, 20, -2, -2}};
  for (int k = 0; k < 8; ++k) {
    int i = (116 + k) % kParticleSlots;
    EXPECT_EQ(game.particle_x[i], spread[k].x) << k;
    EXPECT_EQ(game.particle_y[i], spread[k].y) << k;
  }
}

TEST_F(Particles, ImplosionStartsFarOutUnwrapped) {
  game.next_particle = 10;
  implode_at(57, 140, 0x1C);
  const Expected expected[8] = {{-43, 140, 2, 0},  {157, 140, -2, 0}, {57, 40, 0, 2},     {57, 240, 0, -2},
                                {-143, -60, 4, 4}, {257, -60, -4, 4}, {-143, 340, 4, -4}, {257, 340, -4, -4}};
  expect_particles(10, expected, 0x1C);
  EXPECT_EQ(game.next_particle, 18);
}

TEST_F(Particles, ImplosionCrossesTheWrapAndMeetsOnTheFiftiethUpdate) {
  implode_at(57, 140, 3);
  update_particles();
  // The left-hand sparks are now near the far end of the world.
  EXPECT_EQ(game.particle_x[0], 1559.0f);
  EXPECT_EQ(game.particle_x[4], 1461.0f);
  EXPECT_EQ(game.particle_x[6], 1461.0f);
  update_times(48);
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(game.particle_x[i] == 57.0f && game.particle_y[i] == 140.0f) << i;
  update_particles();  // the 50th
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(game.particle_x[i], 57.0f) << i;
    EXPECT_EQ(game.particle_y[i], 140.0f) << i;
    EXPECT_EQ(game.particle_active[i], 1) << i;
  }
  update_particles();  // the 51st moves them past the point and retires them
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(game.particle_active[i], 0) << i;
    EXPECT_FALSE(game.particle_x[i] == 57.0f && game.particle_y[i] == 140.0f) << i;
  }
}

TEST_F(Particles, FifteenExplosionsFillThePoolAndASixteenthOverwritesTheFirst) {
  game.next_particle = 37;
  for (int e = 0; e < 15; ++e) explode_at(static_cast<float>(e), 100, static_cast<uint8_t>(e + 1));
  EXPECT_EQ(game.next_particle, 37);
  for (int i = 0; i < kParticleSlots; ++i) EXPECT_EQ(game.particle_active[i], 1) << i;
  EXPECT_EQ(game.particle_colour[37], 1);
  EXPECT_EQ(game.particle_colour[36], 15);

  // The first explosion is still alive and is overwritten anyway.
  explode_at(200, 60, 99);
  for (int i = 37; i < 45; ++i) {
    EXPECT_EQ(game.particle_colour[i], 99) << i;
    EXPECT_EQ(game.particle_x[i], 200.0f) << i;
    EXPECT_EQ(game.particle_timer[i], 50) << i;
  }
  EXPECT_EQ(game.particle_colour[45], 2);
  EXPECT_EQ(game.next_particle, 45);
}

TEST_F(Particles, ClearingKeepsTheRingPosition) {
  game.next_particle = 5;
  explode_at(10, 100, 7);
  clear_particles();
  for (int i = 0; i < kParticleSlots; ++i) EXPECT_EQ(game.particle_active[i], 0) << i;
  EXPECT_EQ(game.next_particle, 13);
  spawn_particle(1, 2, 3, 4, 5);
  EXPECT_EQ(game.particle_active[13], 1);
  EXPECT_EQ(game.particle_active[0], 0);
  EXPECT_EQ(game.next_particle, 14);
}

TEST_F(Particles, OneUpdateMovesAndWraps) {
  struct Case {
    float x, vx, scroll, expected;
  };
  const Case cases[] = {
      {1599, 2, 0, 1},      // past the end
      {1598, 2, 0, 1600},   // exactly 1600 stays
      {1, -2, 0, 1599},     // below 0
      {0.5f, -0.5f, 0, 0},  // exactly 0 stays
      {5, 0, 10, 1595},     // the view scrolls right past it
      {1595, 0, -10, 5},    // and left
      {100, 1, 3, 98},      // its own speed less the scroll
      // One frame of thrust: 57 + (-4 - 0.0982) in double, rounded once;
      // rounding the difference first would give 0x1.a736e4p+5.
      {57, -4, 0x1.923a28p-4f, 0x1.a736e2p+5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    game = GameState{};
    spawn_particle(c.x, 100, c.vx, 0.5f, 1);
    game.scroll_delta = c.scroll;
    update_particles();
    EXPECT_EQ(game.particle_x[0], c.expected);
    EXPECT_EQ(game.particle_y[0], 100.5f);
  }
}

TEST_F(Particles, ParticleMovesOnFiftyOneUpdatesAndLeavesThePlayfieldAlive) {
  spawn_particle(100, 60, 0, -2, 1);
  update_times(40);
  // Far above the playfield, never clamped, still alive.
  EXPECT_EQ(game.particle_y[0], -20.0f);
  EXPECT_EQ(game.particle_active[0], 1);
  update_times(10);
  EXPECT_EQ(game.particle_active[0], 1);
  EXPECT_EQ(game.particle_timer[0], 0);
  update_particles();
  EXPECT_EQ(game.particle_active[0], 0);
  EXPECT_EQ(game.particle_y[0], -42.0f);
  // Retired: no further movement.
  update_particles();
  EXPECT_EQ(game.particle_y[0], -42.0f);
}
