// Placeholder: filled in by the work that brings this room.
#include "enemies/particles.h"

void spawn_particle(float, float, float, float, uint8_t) {}
void explode_at(float, float, uint8_t) {}
void implode_at(float, float, uint8_t) {}
void clear_particles() {}
void update_particles() {}
