// The end of a wave with its bonus, and the destruction of the planet.
#pragma once

#include <cstdint>

int32_t count_colonists();
void check_planet();
void check_wave_end();
