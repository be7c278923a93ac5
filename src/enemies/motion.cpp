#include "enemies/motion.h"

#include "state/game_state.h"
#include "state/object_names.h"
#include "world/particles.h"
#include "world/terrain.h"

namespace {

constexpr int32_t kImplosionDelay = 49;  // 48 frames before activation: the sparks arrive with it

void move_active(ObjectSlot& o) {
  o.x = o.x + (o.vx - game.scroll_delta);
  o.y = o.y + o.vy;
  // Exactly 0 and exactly 1600 are the same place and both stay as they are.
  if (o.x > kWorldWidth) o.x -= kWorldWidth;
  if (o.x < 0) o.x += kWorldWidth;
  if (o.wraps_vertically) {
    // Both ends count: a wrapper reaching row 231 goes to 51, and one at
    // exactly 51 goes to 231 and straight back, so none rests on row 231.
    // Kept as the game has always played.
    if (o.y <= kPlayfieldTop) o.y += kPlayfieldHeight;
    if (o.y >= kPlayfieldBottom) o.y -= kPlayfieldHeight;
  } else {
    if (o.y <= kPlayfieldTop) o.y = kPlayfieldTop;
    if (o.y >= kPlayfieldBottom) o.y = kPlayfieldBottom;
  }
  // Every object steps its animation in the same frame, one in sixteen.
  if ((game.frame_counter & 15) == 15) {
    o.frame += 1;
    if (o.frame > 2) o.frame = 0;
  }
}

void count_down_materialisation(ObjectSlot& o) {
  // It keeps its world position while waiting, but is not wrapped until active.
  // Kept as the game has always played.
  o.x = o.x - game.scroll_delta;
  o.spawn_delay -= 1;
  if (o.spawn_delay == 1) o.active = 1;
  // Centred on the shifted position, and the sparks' first update shifts them
  // again this frame: a scroll in this one frame leaves them that far behind
  // the object.
  // Kept as the game has always played.
  if (o.spawn_delay == kImplosionDelay) implode_at(o.x + 7, o.y + 4, o.colour);
}

void guide_abductor(ObjectSlot& o) {
  int32_t column = static_cast<int32_t>(game.camera_x) + static_cast<int32_t>(o.x) + 7;
  if (o.state == abductor::kDescending && terrain_height_at(column) - kSkimHeight <= o.y) o.state = abductor::kSkimming;
  // A skimmer's vy was added above; the ground puts it back at its height.
  if (o.state == abductor::kSkimming) o.y = terrain_height_at(column) - kSkimHeight;
}

}  // namespace

void move_objects() {
  for (ObjectSlot& o : game.object_table) {
    if (o.active) {
      move_active(o);
    } else if (o.spawn_delay > 0) {
      count_down_materialisation(o);
    }
  }
  for (int i = kFirstAbductor; i < kFirstHarrier; ++i) {
    if (game.object_table[i].active) guide_abductor(game.object_table[i]);
  }
}
