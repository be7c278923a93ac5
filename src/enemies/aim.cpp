#include "enemies/aim.h"

#include <cmath>

#include "state/game_state.h"

AimVector aim_at_ship(float x, float y) {
  AimVector aim{game.ship_x - x, game.ship_y - y};
  if (aim.dx < -800) aim.dx = aim.dx + 1600;
  return aim;
}

float distance_at_least(float dx, float dy, float floor) {
  float dist = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
  if (dist < floor) dist = floor;
  return dist;
}
