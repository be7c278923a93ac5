// Aiming at the ship, shared by every enemy that steers or fires at it.
#pragma once

#include "state/f32.h"

struct AimVector {
  f32 dx;
  f32 dy;
};

// The way from (x, y) to the ship. The only wrap correction: a ship more than
// 800 units to the left is reached by heading right across the wrap point.
AimVector aim_at_ship(f32 x, f32 y);

// The length of (dx, dy), stored as a 32-bit float, never less than `floor`, so that
// a steering push or a shot slows down close to the ship instead of blowing up.
f32 distance_at_least(f32 dx, f32 dy, double floor);
