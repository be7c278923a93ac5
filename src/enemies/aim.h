// Aiming at the ship, shared by every enemy that steers or fires at it.
#pragma once

struct AimVector {
  float dx;
  float dy;
};

// The way from (x, y) to the ship. The only wrap correction: a ship more than
// 800 units to the left is reached by heading right across the wrap point.
AimVector aim_at_ship(float x, float y);

// The length of (dx, dy) as a 32-bit float, never less than `floor`, so that
// a steering push or a shot slows down close to the ship instead of blowing up.
float distance_at_least(float dx, float dy, float floor);
