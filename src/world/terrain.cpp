// Placeholder: filled in by the work that brings this room.
#include "world/terrain.h"

void generate_terrain() {}
int32_t terrain_height_at(int32_t) { return 0; }
