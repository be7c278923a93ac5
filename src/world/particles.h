// Explosions and implosions made of single-pixel particles.
#pragma once

#include <cstdint>

void spawn_particle(float x, float y, float vx, float vy, uint8_t colour);
void explode_at(float x, float y, uint8_t colour);
void implode_at(float x, float y, uint8_t colour);
void clear_particles();
void update_particles();
