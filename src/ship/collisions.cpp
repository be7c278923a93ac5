#include "ship/collisions.h"

#include "enemies/enemy_kinds.h"
#include "enemies/setup.h"
#include "enemies/shots.h"
#include "gfx/frame.h"
#include "gfx/frame_buffer.h"
#include "gfx/text.h"
#include "platform/keys.h"
#include "sound/synth.h"
#include "state/game_state.h"
#include "state/object_names.h"
#include "state/random.h"
#include "world/particles.h"

namespace {

constexpr int32_t kDeathSequenceFrames = 300;
constexpr int32_t kFlashFrame = 299;
constexpr int32_t kExplodeFrame = 250;
constexpr int32_t kDebrisFrames = 180;
constexpr int32_t kRespawnPenalty = 150;  // extra wait for what had not yet materialised

void destroy_ship() {
  game.death_timer = kDeathSequenceFrames;
  game.ship_destroyed = 1;
}

bool touches_ship(const ObjectSlot& o) {
  return game.ship_x - 8 < o.x && o.x < game.ship_x + 8 && game.ship_y + 4 < o.y + game.sprite_bottom_row[o.sprite] &&
         o.y + game.sprite_top_row[o.sprite] < game.ship_y + 8;
}

// A smaller box than the ship's sprite, and not centred on it.
// Kept as the game has always played.
bool shot_touches_ship(int s) {
  return game.ship_x + 1 < game.shot_x[s] && game.shot_x[s] < game.ship_x + 14 && game.ship_y + 3 < game.shot_y[s] &&
         game.shot_y[s] < game.ship_y + 9;
}

// A laser is tested at its head only.
bool laser_hits(int laser, const ObjectSlot& o) {
  int32_t dx = static_cast<int32_t>(game.laser_x[laser] - (o.x + 7));
  if (!(-7 < dx && dx < 7)) return false;
  int32_t dy = static_cast<int32_t>(game.laser_y[laser] - o.y);
  return game.sprite_top_row[o.sprite] <= dy && dy < game.sprite_bottom_row[o.sprite];
}

// Whatever was waiting to materialise waits longer.
void delay_waiting(ObjectSlot& o) {
  if (o.spawn_delay > 0) o.spawn_delay += kRespawnPenalty;
}

void send_back(ObjectSlot& o) {
  o.active = 0;
  o.spawn_delay = random_spawn_delay();
}

void reset_abductors() {
  for (int s = kFirstAbductor; s < kFirstHarrier; ++s) {
    ObjectSlot& o = game.object_table[s];
    delay_waiting(o);
    if (!o.active) continue;
    o.y = kPlayfieldTop;
    o.x = random_unit() * kWorldWidth;
    o.vx = random_drift();
    o.vy = 1;
    send_back(o);
    // An abduction in progress is called off; a hunter stays a hunter.
    if (o.state == abductor::kSkimming || o.state == abductor::kDescendingOnto || o.state == abductor::kLifting) {
      o.state = abductor::kDescending;
    }
  }
}

void reset_colonists() {
  for (int s = kFirstColonist; s < kFirstAbductor; ++s) {
    ObjectSlot& o = game.object_table[s];
    if (!o.active) continue;
    o.state = colonist::kWalking;
    o.vx = random_unit() - 0.5;
    o.vy = 0;
  }
}

void reset_harriers() {
  for (int s = kFirstHarrier; s < kFirstMinelayer; ++s) {
    ObjectSlot& o = game.object_table[s];
    delay_waiting(o);
    if (!o.active) continue;
    o.x = random_unit() * kWorldWidth;
    send_back(o);
  }
  for (int s = kFirstHarrier; s < kFirstMinelayer; ++s) game.object_table[s].vx = 0;
}

void reset_minelayers() {
  for (int s = kFirstMinelayer; s < kFirstCluster; ++s) {
    ObjectSlot& o = game.object_table[s];
    delay_waiting(o);
    if (!o.active) continue;
    o.x = random_unit() * kWorldWidth;
    o.vx = (random_unit() - 0.5) * 5;
    o.vy = (random_unit() - 0.5) * 5;
    send_back(o);
  }
}

void reset_clusters() {
  for (int s = kFirstCluster; s < kFirstSplinter; ++s) {
    ObjectSlot& o = game.object_table[s];
    delay_waiting(o);
    if (!o.active) continue;
    o.x = random_unit() * kWorldWidth;
    send_back(o);
  }
}

void reset_splinters() {
  for (int s = kFirstSplinter; s < kFirstUnusedSlot; ++s) {
    ObjectSlot& o = game.object_table[s];
    delay_waiting(o);
    if (!o.active) continue;
    // Splinters come back near one spot, not spread over the world as the
    // other kinds are. Kept as the game has always played.
    o.x = random_unit() * 10 + 700;
    o.vx = 0;
    o.vy = o.vy * 0.25;
    send_back(o);
  }
}

}  // namespace

void check_collisions() {
  if (game.ship_destroyed) return;

  // Colonists never hurt the ship; every enemy that overlaps it goes down with it.
  for (int s = kFirstAbductor; s < kObjectSlots; ++s) {
    ObjectSlot& o = game.object_table[s];
    if (!o.active || !touches_ship(o)) continue;
    destroy_ship();
    destroy_object(o, o.x + 8);
  }

  // A shot that hits keeps flying and scores nothing.
  // Kept as the game has always played.
  for (int s = 0; s < kShotSlots; ++s) {
    if (game.shot_active[s] && shot_touches_ship(s)) destroy_ship();
  }

  // Still tested when the ship went down above: only the entry test looks at
  // ship_destroyed. The laser explosion sits one column left of the ship's.
  // Kept as the game has always played.
  for (int s = 0; s < kObjectSlots; ++s) {
    ObjectSlot& o = game.object_table[s];
    if (!o.active) continue;
    for (int l = 0; l < kLaserSlots; ++l) {
      if (!game.laser_active[l] || !laser_hits(l, o)) continue;
      game.laser_active[l] = 0;
      destroy_object(o, o.x + 7);
      break;
    }
  }
}

void destroy_object(ObjectSlot& o, f32 explode_x) {
  o.active = 0;
  explode_at(explode_x, o.y + 4, o.colour);
  game.score += o.points;
  if (o.sprite == sprite::kCluster) burst_cluster(o.x, o.y);
}

void ship_death_countdown() {
  if (game.ship_destroyed && game.death_timer > 0) {
    game.death_timer -= 1;
    if (game.death_timer == kFlashFrame) {
      game.flash_colour = colour_table[4];
      game.flash_timer = 3;
    }
    if (game.death_timer == kExplodeFrame) {
      game.ship_sprite = sprite::kHiddenShip;
      explode_ship();
    }
  }
  if (game.death_timer == 1) lose_ship();
}

void explode_ship() {
  game.debris_timer = 0;
  for (int i = 0; i < kDebrisPieces; ++i) {
    game.debris_x[i] = game.ship_x + 8;
    game.debris_y[i] = game.ship_y + 4;
    game.debris_vx[i] = (random_unit() - 0.5) * 3;
    game.debris_vy[i] = (random_unit() - 0.5) * 3;
  }
  play_note({.voice = 0, .level = 20, .frequency = 100.0f, .duration = 150.0f, .decay_rate = 2.0f, .slide = -20.0f});
}

// Painted straight into the frame buffer, outside the draw and erase passes,
// and never shifted by the camera.
void update_ship_debris() {
  if (game.debris_timer > kDebrisFrames) return;
  game.debris_timer += 1;
  for (int i = 0; i < kDebrisPieces; ++i) {
    plot_block(static_cast<int>(game.debris_x[i]), static_cast<int>(game.debris_y[i]), colour_table[0]);
    game.debris_x[i] = game.debris_x[i] + game.debris_vx[i];
    game.debris_y[i] = game.debris_y[i] + game.debris_vy[i];
    if (game.debris_timer <= kDebrisFrames) {
      plot_block(static_cast<int>(game.debris_x[i]), static_cast<int>(game.debris_y[i]), colour_table[4]);
    }
  }
}

void lose_ship() {
  game.lives -= 1;
  if (game_over()) {
    // The world stays frozen with the ship destroyed; a Space pressed before
    // this moment must not start the next game.
    set_text_cursor(15, 14);
    draw_text("GAME OVER");
    game.key_hit[key::kSpace] = 0;
    return;
  }

  game.ship_destroyed = 0;
  for (int k = 0; k < kKeyCount; ++k) game.key_hit[k] = 0;
  game.death_timer = 0;

  reset_ship_and_camera();

  reset_abductors();
  reset_colonists();
  game.harrier_timer += kRespawnPenalty;
  reset_harriers();
  reset_minelayers();
  reset_clusters();
  reset_splinters();

  clear_enemy_shots();
  clear_particles();
  clear_awards();
}
