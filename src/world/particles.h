// Explosions and implosions made of single-pixel particles.
#pragma once

#include <cstdint>

#include "state/f32.h"

void spawn_particle(f32 x, f32 y, f32 vx, f32 vy, uint8_t colour);
void explode_at(f32 x, f32 y, uint8_t colour);
void implode_at(f32 x, f32 y, uint8_t colour);
void clear_particles();
void update_particles();
