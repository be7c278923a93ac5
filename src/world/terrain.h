// The planet's fixed mountain profile and the ground lookup.
#pragma once

#include <cstdint>

#include "state/game_state.h"

// Into g's terrain_height and terrain_line: the same profile every time.
void generate_terrain(GameState& g = game);
int32_t terrain_height_at(int32_t column);
