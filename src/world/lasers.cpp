#include "world/lasers.h"

#include "gfx/frame.h"
#include "platform/keys.h"
#include "sound/synth.h"
#include "state/game_state.h"
#include "state/keyboard.h"
#include "state/random.h"

namespace {

constexpr int32_t kLaserStep = 8;

}  // namespace

void clear_lasers() {
  for (int i = 0; i < kLaserSlots; ++i) game.laser_active[i] = 0;
  game.next_laser = 0;
}

void fire_laser() {
  if (game.hyperspace_timer > 0) return;
  int i = game.next_laser;
  // From the nose: the right edge facing right, the left edge facing left.
  game.laser_active[i] = 1;
  game.laser_x[i] = static_cast<int32_t>(game.ship_x + 8 + 8 * game.ship_facing);
  game.laser_y[i] = static_cast<int32_t>(game.ship_y + 6);
  game.laser_dx[i] = kLaserStep * game.ship_facing;
  game.next_laser = game.next_laser + 1;
  if (game.next_laser == kLaserSlots) game.next_laser = 0;
  play_note({.voice = 0, .level = 20, .frequency = 200.0f, .duration = 15.0f, .decay_rate = 6.0f, .slide = -50.0f});
}

void update_lasers() {
  for (int i = 0; i < kLaserSlots; ++i) {
    if (!game.laser_active[i]) continue;
    game.laser_x[i] = game.laser_x[i] + game.laser_dx[i];
    if (game.laser_x[i] >= kScreenWidth || game.laser_x[i] < 0) game.laser_active[i] = 0;
  }
  // A beam fired here first moves in the next frame.
  if (game.ship_destroyed == 0 && take_key_hit(key::kEnter)) fire_laser();
  // A raw palette value, black included: the beams flicker through all 256,
  // though 255 only comes when the draw is exactly 1.
  // Kept as the game has always played.
  game.laser_colour = static_cast<uint8_t>(static_cast<int32_t>(random_unit() * 255));
}
