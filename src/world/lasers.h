// The ship's laser beams.
#pragma once

#include <cstdint>

void clear_lasers();
void fire_laser();
void update_lasers();
