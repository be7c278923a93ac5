// The planet's fixed mountain profile and the ground lookup.
#pragma once

#include <cstdint>

void generate_terrain();
int32_t terrain_height_at(int32_t column);
