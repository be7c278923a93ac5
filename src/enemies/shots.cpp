#include "enemies/shots.h"

#include "enemies/aim.h"
#include "sound/synth.h"
#include "state/game_state.h"
#include "state/random.h"

namespace {

constexpr int kShotLife = 300;
constexpr double kFireChance = 0.994;

// One draw for every object in view, whether or not it fires; exactly 0.994
// does not fire.
void maybe_fire(int slot) {
  const ObjectSlot& o = game.object_table[slot];
  if (o.active && 0 <= o.x && o.x < kScreenWidth && random_unit() > kFireChance) fire_enemy_shot(slot);
}

}  // namespace

void clear_enemy_shots() {
  game.next_shot = 0;
  for (int n = 0; n < kShotSlots; ++n) {
    game.shot_active[n] = 0;
    game.shot_x[n] = 0;
    game.shot_y[n] = 0;
    game.shot_vx[n] = 0;
    game.shot_vy[n] = 0;
    game.shot_timer[n] = 0;
  }
}

void update_enemy_fire() {
  // Abductors, hunters, harriers and minelayers, then splinters: never
  // colonists or clusters.
  for (int slot = kFirstAbductor; slot < kFirstCluster; ++slot) maybe_fire(slot);
  for (int slot = kFirstSplinter; slot < kFirstUnusedSlot; ++slot) maybe_fire(slot);
  for (int n = 0; n < kShotSlots; ++n) {
    if (game.shot_active[n]) {
      if (game.shot_timer[n] > 0) {
        game.shot_timer[n] -= 1;
      } else {
        game.shot_active[n] = 0;
      }
    }
    // Every entry moves, live or not; shots are never wrapped or clamped.
    // Kept as the game has always played.
    game.shot_x[n] = game.shot_x[n] + (game.shot_vx[n] - game.scroll_delta);
    game.shot_y[n] = game.shot_y[n] + game.shot_vy[n];
  }
}

void fire_enemy_shot(int slot) {
  const ObjectSlot& o = game.object_table[slot];
  // No wrap correction: the firer is in view.
  // Kept as the game has always played.
  f32 dx = game.ship_x - o.x;
  f32 dy = game.ship_y - o.y;
  f32 dist = distance_at_least(dx, dy, 10);
  int n = game.next_shot;
  game.shot_active[n] = 1;
  game.shot_timer[n] = kShotLife;
  game.shot_x[n] = o.x + 8;
  game.shot_y[n] = o.y + 4;
  // The ship's speed keeps the shot in pace with a cruising ship.
  game.shot_vx[n] = dx / dist + game.ship_speed + (random_unit() - 0.5) * 0.4;
  game.shot_vy[n] = dy / dist + (random_unit() - 0.5) * 0.4;
  if (slot >= kFirstMinelayer && slot < kFirstCluster) {
    // A mine: both spread draws are made all the same.
    // Kept as the game has always played.
    game.shot_vx[n] = 0;
    game.shot_vy[n] = 0;
  }
  game.next_shot += 1;
  if (game.next_shot == kShotSlots) game.next_shot = 0;
  // Only on a silent noise voice: a laser or an explosion is not cut short.
  // Only the game thread starts a voice, so a silent voice stays silent
  // between the reading and the start.
  if (voice_level(0) != 0) return;
  play_note({.voice = 0, .level = 15, .frequency = 250.0f, .duration = 2.0f});
}
