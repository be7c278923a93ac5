#include "enemies/enemy_kinds.h"

#include <cmath>

#include "enemies/aim.h"
#include "gfx/frame_buffer.h"
#include "sound/siren.h"
#include "sound/sound_tables.h"
#include "state/game_state.h"
#include "state/object_names.h"
#include "state/random.h"

namespace {

constexpr int kHarrierSpacing = 450;

ObjectSlot& slot(int n) { return game.object_table[n]; }

// In view, for the alert and the siren: a sprite partly shown at the right
// edge (x from 310) or just left of the screen (x near 1600) does not count.
// Kept as the game has always played.
bool in_view(const ObjectSlot& o) { return o.x < 310 && o.y > 0; }

// Updates the view flags; true when the object has just come into view.
bool came_into_view(ObjectSlot& o) {
  o.was_on_screen = o.on_screen;
  o.on_screen = in_view(o) ? 1 : 0;
  return o.on_screen == 1 && o.was_on_screen == 0;
}

}  // namespace

void turn_into_hunter(ObjectSlot& abductor) {
  abductor.state = abductor::kHunter;
  abductor.sprite = sprite::kHunter;
  abductor.colour = colour_table[13];
  abductor.ai_timer = 1;
}

void steer_hunters() {
  for (int n = kFirstAbductor; n < kFirstHarrier; ++n) {
    ObjectSlot& hunter = slot(n);
    if (!hunter.active || hunter.state != abductor::kHunter) continue;
    if (came_into_view(hunter)) play_alert_sample();
    if (hunter.ai_timer > 0) {
      hunter.ai_timer -= 1;
      continue;
    }
    AimVector aim = aim_at_ship(hunter.x, hunter.y);
    f32 dist = distance_at_least(aim.dx, aim.dy, 6);
    hunter.vx = aim.dx / dist * 3;
    hunter.vy = aim.dy / dist * 3;
    hunter.vy = hunter.vy + (random_unit() - 0.5) * 3;
    hunter.ai_timer = 15;
  }
}

void update_harriers() {
  if (game.ship_destroyed == 0) {
    if (game.harrier_timer > 0) game.harrier_timer -= 1;
    if (game.harrier_timer == 0) {
      spawn_harrier();
      game.harrier_timer += kHarrierSpacing;
    }
  }
  for (int n = kFirstHarrier; n < kFirstMinelayer; ++n) {
    ObjectSlot& harrier = slot(n);
    if (!harrier.active) continue;
    if (harrier.ai_timer > 0) {
      harrier.ai_timer -= 1;
      continue;
    }
    AimVector aim = aim_at_ship(harrier.x, harrier.y);
    harrier.vx = aim.dx > 0 ? harrier.vx + 1 : harrier.vx - 1;
    harrier.vx = harrier.vx * 0.9;
    harrier.vy = aim.dy > 0 ? 1 : -1;
    harrier.vy = harrier.vy + (random_unit() - 0.5) * 2;
    harrier.ai_timer = 10;
  }
}

void spawn_harrier() {
  // State and view flags stay as they were; a harrier still alive in this
  // slot vanishes without explosion or score.
  ObjectSlot& harrier = slot(game.next_harrier);
  harrier.active = 0;
  harrier.spawn_delay = 50;
  harrier.sprite = sprite::kHarrier;
  harrier.colour = colour_table[14];
  harrier.ai_timer = 1;
  harrier.vx = 0;
  harrier.vy = 0;
  harrier.x = random_unit() * kScreenWidth;
  harrier.y = random_unit() * 169.2 + kScannerDividerRow;
  harrier.points = 200;
  harrier.wraps_vertically = 1;
  game.next_harrier += 1;
  if (game.next_harrier == kFirstMinelayer) game.next_harrier = kFirstHarrier;
}

void update_minelayers() {
  for (int n = kFirstMinelayer; n < kFirstCluster; ++n) {
    ObjectSlot& minelayer = slot(n);
    if (!minelayer.active) continue;
    if (minelayer.ai_timer != 0) {
      minelayer.ai_timer -= 1;
      continue;
    }
    // One sine for all minelayers, period 2 pi x 50 frames.
    minelayer.vy = minelayer.vy + std::sin(game.frame_counter / 50.0) * 0.4;
    minelayer.ai_timer = 15;
    if (minelayer.vy * minelayer.vy > 16) minelayer.vy = minelayer.vy * 0.9;
  }
}

void spawn_splinter(f32 x, f32 y) {
  // A splinter still alive in this slot vanishes without explosion or score;
  // the view flags are the old splinter's, so one that was in view keeps
  // the next from starting the siren.
  // Kept as the game has always played.
  ObjectSlot& splinter = slot(game.next_splinter);
  splinter.active = 0;
  splinter.spawn_delay = 5;
  splinter.x = x;
  splinter.y = y;
  splinter.vx = (random_unit() - 0.5) * 5;
  splinter.vy = (random_unit() - 0.5) * 6;
  splinter.sprite = sprite::kSplinter;
  splinter.state = splinter::kNoDecisionYet;
  splinter.colour = colour_table[4];
  splinter.points = 150;
  splinter.wraps_vertically = 1;
  splinter.ai_timer = 0;
  game.next_splinter += 1;
  if (game.next_splinter == kFirstUnusedSlot) game.next_splinter = kFirstSplinter;
}

void burst_cluster(f32 x, f32 y) {
  for (int n = 0; n < 5; ++n) spawn_splinter(x, y);
}

void steer_splinters() {
  for (int n = kFirstSplinter; n < kFirstUnusedSlot; ++n) {
    ObjectSlot& splinter = slot(n);
    if (!splinter.active) continue;
    if (splinter.ai_timer > 0) {
      splinter.ai_timer -= 1;
      continue;
    }
    AimVector aim = aim_at_ship(splinter.x, splinter.y);
    f32 dist = distance_at_least(aim.dx, aim.dy, 6);
    if (splinter.y < 100) splinter.vy = splinter.vy * 0.75 + 0.5;
    if (splinter.y > 188) splinter.vy = splinter.vy * 0.75 - 0.5;
    // The second decision throws the burst velocity away, row pushes and all.
    // Kept as the game has always played.
    splinter.state += 1;
    if (splinter.state == splinter::kSecondDecision) {
      splinter.vx = 0;
      splinter.vy = 0;
    }
    splinter.vx = splinter.vx + aim.dx / dist * 0.5;
    splinter.vy = splinter.vy + aim.dy / dist * 0.5;
    splinter.vy = splinter.vy + (random_unit() - 0.5) * 0.25;
    splinter.ai_timer = 10;
    splinter.vx = splinter.vx * 0.95;
    splinter.vy = splinter.vy * 0.9;
  }
}

void watch_splinters() {
  for (int n = kFirstSplinter; n < kFirstUnusedSlot; ++n) {
    ObjectSlot& splinter = slot(n);
    if (splinter.active && came_into_view(splinter)) start_siren();
  }
}
