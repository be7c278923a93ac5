// Placeholder: filled in by the work that brings this room.
#include "world/ship.h"

void update_ship() {}

float max_f(float a, float b) { return a > b ? a : b; }

float min_f(float a, float b) { return a < b ? a : b; }
