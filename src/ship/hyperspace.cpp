#include "ship/hyperspace.h"

#include "gfx/frame_buffer.h"
#include "platform/keys.h"
#include "ship/collisions.h"
#include "state/game_state.h"
#include "state/object_names.h"
#include "state/random.h"
#include "world/lasers.h"
#include "world/particles.h"

namespace {

constexpr int32_t kHyperspaceFrames = 50;

}  // namespace

void hyperspace() {
  if (game.hyperspace_timer > 0) return;
  // The jump is only a scroll: update_ship moves the camera by it straight
  // after this call, and the objects follow later in the frame.
  game.scroll_delta = (random_unit() - 0.5) * kWorldWidth;
  game.ship_y = random_row();
  game.hyperspace_timer = kHyperspaceFrames;
  game.ship_speed = 0;
  game.ship_sprite = sprite::kHiddenShip;
  game.ship_frame = 0;
  if (random_unit() < 0.5) game.ship_facing = -game.ship_facing;
  game.ship_x = game.ship_facing == 1 ? kGlideLeftLimit : kGlideRightLimit;
  clear_lasers();
}

void update_hyperspace() {
  if (game.hyperspace_timer == kHyperspaceFrames) {
    implode_at(game.ship_x + 8, game.ship_y + 4, colour_table[15]);
  }
  if (game.hyperspace_timer > 0) {
    game.hyperspace_timer -= 1;
    // Presses made during the countdown are swallowed.
    game.key_hit[key::kH] = 0;
    game.key_hit[key::kEnter] = 0;
    game.key_hit[key::kSpace] = 0;
    game.key_hit[key::kTab] = 0;
    game.ship_sprite = sprite::kHiddenShip;
    game.ship_frame = 0;
  }
}

void smart_bomb() {
  if (game.smart_bombs <= 0) return;
  game.flash_timer = 2;
  game.flash_colour = colour_table[15];
  game.smart_bombs -= 1;
  // Colonists are spared; so is anything wrapped past the right edge, even
  // where it still shows at the left. Both ends count (0 and 304), though
  // drawing leaves them out. Kept as the game has always played.
  for (int s = kFirstAbductor; s < kObjectSlots; ++s) {
    ObjectSlot& o = game.object_table[s];
    if (!o.active || o.x < 0 || o.x > kSpriteWindowEnd) continue;
    destroy_object(o, o.x + 8);
  }
}
