#include "world/particles.h"

#include "state/game_state.h"

namespace {

constexpr int32_t kParticleLife = 50;

struct Spark {
  int32_t dx, dy, vx, vy;
};

// Outwards from the point: the axis sparks one unit a frame, the diagonal ones
// two on each axis.
constexpr Spark kExplosion[8] = {
    {0, 0, 1, 0}, {0, 0, -1, 0}, {0, 0, 0, 1},  {0, 0, 0, -1},
    {0, 0, 2, 2}, {0, 0, -2, 2}, {0, 0, 2, -2}, {0, 0, -2, -2},
};

// Inwards to the point: every spark arrives there on its 50th update.
constexpr Spark kImplosion[8] = {
    {-100, 0, 2, 0},    {100, 0, -2, 0},    {0, -100, 0, 2},    {0, 100, 0, -2},
    {-200, -200, 4, 4}, {200, -200, -4, 4}, {-200, 200, 4, -4}, {200, 200, -4, -4},
};

void spawn_sparks(const Spark (&sparks)[8], f32 x, f32 y, uint8_t colour) {
  for (const Spark& s : sparks) spawn_particle(x + s.dx, y + s.dy, s.vx, s.vy, colour);
}

}  // namespace

void spawn_particle(f32 x, f32 y, f32 vx, f32 vy, uint8_t colour) {
  // The ring overwrites whatever it points at, alive or not.
  int i = game.next_particle;
  game.particle_active[i] = 1;
  game.particle_x[i] = x;
  game.particle_y[i] = y;
  game.particle_vx[i] = vx;
  game.particle_vy[i] = vy;
  game.particle_timer[i] = kParticleLife;
  game.particle_colour[i] = colour;
  game.next_particle = (i + 1) % kParticleSlots;
}

void explode_at(f32 x, f32 y, uint8_t colour) { spawn_sparks(kExplosion, x, y, colour); }

// The start points are left unwrapped; the first update brings them into the world.
void implode_at(f32 x, f32 y, uint8_t colour) { spawn_sparks(kImplosion, x, y, colour); }

// next_particle stays where it is: the next spawn follows the last one written.
// Kept as the game has always played.
void clear_particles() {
  for (int i = 0; i < kParticleSlots; ++i) game.particle_active[i] = 0;
}

void update_particles() {
  for (int i = 0; i < kParticleSlots; ++i) {
    if (!game.particle_active[i]) continue;
    game.particle_x[i] = game.particle_x[i] + (game.particle_vx[i] - game.scroll_delta);
    game.particle_y[i] = game.particle_y[i] + game.particle_vy[i];
    if (game.particle_x[i] > kWorldWidth) game.particle_x[i] -= kWorldWidth;
    if (game.particle_x[i] < 0) game.particle_x[i] += kWorldWidth;
    // Moved on the update that retires it too: 51 moves from a life of 50.
    // Kept as the game has always played.
    if (game.particle_timer[i] > 0) {
      game.particle_timer[i] -= 1;
    } else {
      game.particle_active[i] = 0;
    }
  }
}
