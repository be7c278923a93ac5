#include "enemies/aim.h"

#include <cmath>

#include "state/game_state.h"

AimVector aim_at_ship(f32 x, f32 y) {
  AimVector aim{game.ship_x - x, game.ship_y - y};
  // Only a ship more than half the world to the left is looked for the other
  // way round, and exactly half stays to the left. Kept as the game has always played.
  if (aim.dx < -kHalfWorld) aim.dx = aim.dx + kWorldWidth;
  return aim;
}

f32 distance_at_least(f32 dx, f32 dy, double floor) {
  // The squares and their sum in double: only the root is rounded.
  f32 dist = std::sqrt(dx * dx + dy * dy);
  if (dist < floor) dist = floor;
  return dist;
}
