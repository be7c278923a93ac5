#include "ship/ship.h"

#include "platform/keys.h"
#include "ship/collisions.h"
#include "ship/hyperspace.h"
#include "state/game_state.h"
#include "state/keyboard.h"
#include "state/object_names.h"

namespace {

// The flight is plain 32-bit float arithmetic with float constants, unlike the
// rest of the game, which computes in double: the top speed, the coast to a
// standstill and the glide limits depend on that rounding.
// Kept as the game has always played.
constexpr float kTopRow = kPlayfieldTop;
constexpr float kThrust = 0.12f;
constexpr float kFriction = 0.985f;
constexpr float kDrag = 0.02f;
constexpr float kGlideStep = 2.0f;
constexpr float kWorldWidthF = kWorldWidth;

void fly() {
  // Plain float: the stored floats themselves, not their double readings.
  float& ship_x = game.ship_x.value;
  float& ship_y = game.ship_y.value;
  float& ship_speed = game.ship_speed.value;
  float& scroll_delta = game.scroll_delta.value;
  float& camera_x = game.camera_x.value;

  if (game.key_down[key::kA] && ship_y > kTopRow) ship_y = ship_y - kShipClimbStep;
  if (game.key_down[key::kZ] && ship_y < kShipLowestRow) ship_y = ship_y + kShipClimbStep;
  if (take_key_hit(key::kSpace)) game.ship_facing = -game.ship_facing;
  if (game.key_down[key::kRightShift]) ship_speed = ship_speed + static_cast<float>(game.ship_facing) * kThrust;
  if (take_key_hit(key::kH)) hyperspace();

  // The glide only moves towards the limit of the current direction, so a ship
  // facing right from the start column 40 stays there until first reversed.
  // Kept as the game has always played.
  if (game.ship_facing == 1) {
    game.ship_sprite = sprite::kShipRight;
    if (ship_x > kGlideLeftLimit) {
      ship_x = ship_x - kGlideStep;
      scroll_delta = scroll_delta + kGlideStep;
    }
  }
  if (game.ship_facing == -1) {
    game.ship_sprite = sprite::kShipLeft;
    if (ship_x < kGlideRightLimit) {
      ship_x = ship_x + kGlideStep;
      scroll_delta = scroll_delta - kGlideStep;
    }
  }

  ship_speed = ship_speed * kFriction;
  if (ship_speed > 0) ship_speed = max_f(0.0f, ship_speed - kDrag);
  if (ship_speed < 0) ship_speed = min_f(0.0f, ship_speed + kDrag);
  scroll_delta = scroll_delta + ship_speed;

  // One correction each way: exactly 1600 stays 1600.
  // Kept as the game has always played.
  camera_x = camera_x + scroll_delta;
  if (camera_x > kWorldWidthF) camera_x = camera_x - kWorldWidthF;
  if (camera_x < 0) camera_x = camera_x + kWorldWidthF;

  if (take_key_hit(key::kTab)) smart_bomb();
}

}  // namespace

void update_ship() {
  game.scroll_delta = 0;
  if (game.ship_destroyed == 0) fly();
  ship_death_countdown();
  if ((game.frame_counter & 7) == 7) {
    game.ship_frame = game.ship_frame + 1;
    if (game.ship_frame > 2) game.ship_frame = 0;
  }
  if (game.ship_destroyed) game.ship_frame = 0;
}

float max_f(float a, float b) { return a > b ? a : b; }

float min_f(float a, float b) { return a < b ? a : b; }
