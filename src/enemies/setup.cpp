#include "enemies/setup.h"

#include <cstring>

#include "enemies/enemy_kinds.h"
#include "enemies/shots.h"
#include "gfx/frame_buffer.h"
#include "gfx/sprites.h"
#include "gfx/text.h"
#include "sound/sound_tables.h"
#include "sound/synth.h"
#include "state/game_state.h"
#include "state/object_names.h"
#include "state/random.h"
#include "world/lasers.h"
#include "world/particles.h"
#include "world/terrain.h"

namespace {

constexpr int kAbductorCount = 15;
constexpr int kColonistCount = 10;
constexpr int kMaxMinelayers = 10;
constexpr int kMaxClusters = 6;

void clear_slots(int first, int end) {
  for (int i = first; i < end; ++i) game.object_table[i] = ObjectSlot{};
}

// Somewhere between two screens behind the camera (640 columns) and 960
// ahead of it: placed outside the world, the negative ones are wrapped into
// it by the first motion step.
// Kept as the game has always played.
f32 random_ground_x() { return random_unit() * kWorldWidth - 2 * kScreenWidth; }

void place_colonists_on_ground() {
  for (int i = kFirstColonist; i < kFirstColonist + kColonistCount; ++i) {
    ObjectSlot& o = game.object_table[i];
    if (!o.active) continue;
    o.x = random_ground_x();
    o.y = kColonistStartRow;
    o.vx = random_unit() - 0.5;
    o.vy = 0;
    o.state = colonist::kWalking;
  }
}

void place_abductors() {
  for (int i = kFirstAbductor; i < kFirstAbductor + kAbductorCount; ++i) {
    ObjectSlot& o = game.object_table[i];
    o.active = 0;
    o.spawn_delay = random_spawn_delay();
    o.x = random_unit() * kWorldWidth;
    o.y = kPlayfieldTop;
    o.vx = random_drift();
    o.vy = 1;
    o.sprite = sprite::kAbductor;
    o.state = abductor::kDescending;
    o.colour = colour_table[10];
    // Three groups of five, 600 frames apart.
    if (i >= kFirstAbductor + 5) o.spawn_delay += 600;
    if (i >= kFirstAbductor + 10) o.spawn_delay += 600;
    o.points = 150;
    o.wraps_vertically = 0;
    if (game.planet_intact == 0) turn_into_hunter(o);
  }
}

void place_minelayers() {
  int n = 2 * game.wave - 2;
  if (n > kMaxMinelayers) n = kMaxMinelayers;
  for (int i = kFirstMinelayer; i < kFirstMinelayer + n; ++i) {
    ObjectSlot& o = game.object_table[i];
    o.active = 0;
    o.spawn_delay = random_spawn_delay();
    o.x = random_unit() * kWorldWidth;
    o.y = random_row();
    o.vx = (random_unit() - 0.5) * 5;
    o.vy = (random_unit() - 0.5) * 5;
    o.sprite = sprite::kMinelayer;
    o.state = kNoState;
    o.colour = colour_table[4];
    o.points = 250;
    o.wraps_vertically = 1;
    o.ai_timer = 0;
  }
}

void place_clusters() {
  int c = game.wave > 0 ? 2 * game.wave - 3 : 0;
  if (c > kMaxClusters) c = kMaxClusters;
  for (int i = kFirstCluster; i < kFirstCluster + c; ++i) {
    ObjectSlot& o = game.object_table[i];
    o.active = 0;
    o.spawn_delay = random_spawn_delay();
    o.x = random_unit() * kWorldWidth;
    o.y = random_row();
    o.vx = random_unit() - 0.5;
    o.vy = random_unit() - 0.5;
    o.sprite = sprite::kCluster;
    o.state = kNoState;
    o.colour = colour_table[15];
    o.points = 1000;
    o.wraps_vertically = 1;
    o.ai_timer = 0;
  }
}

}  // namespace

void reset_ship_and_camera() {
  game.ship_x = kShipStartX;
  game.ship_y = kShipStartY;
  game.ship_facing = 1;
  game.ship_sprite = sprite::kShipRight;
  game.ship_frame = 0;
  game.camera_x = 0;
  game.ship_speed = 0;
}

int32_t random_spawn_delay() { return static_cast<int32_t>(random_unit() * 70 + 50); }

void clear_awards() {
  for (int i = 0; i < kAwardSlots; ++i) game.award_active[i] = 0;
  game.next_award = 0;
}

void init_game() {
  game.score_colour_index = 0;
  game.score_colour = colour_table[score_colour_cycle[0]];
  game.status_counter = 0;
  set_up_synth();
  game.camera_x = 0;
  load_sprites(game.sprite_sheet);
  load_font();
  clear_slots(0, kObjectSlots);
  for (int s = 0; s < kSpriteCount; ++s) {
    game.sprite_top_row[s] = 0;
    game.sprite_bottom_row[s] = 8;
  }
  // The splinter and harrier sprites are drawn and hit over rows 1 to 5 only.
  for (int s = sprite::kSplinter; s <= sprite::kHarrier + 2; ++s) {
    game.sprite_top_row[s] = 1;
    game.sprite_bottom_row[s] = 6;
  }
  clear_frame();
  generate_terrain();
  game.ship_speed = 0;
  game.flash_colour = 0;
  game.flash_timer = 0;
  game.debris_timer = 999;
  game.ship_destroyed = 0;
  game.death_timer = 0;
  clear_enemy_shots();
  game.laser_colour = 0;
  // About one column in twenty is missing from every beam, the same columns
  // for the whole run.
  for (int c = 0; c < kScreenWidth; ++c) game.laser_gap[c] = random_unit() <= 0.95 ? 1 : 0;
  clear_particles();
  set_text_cursor(0, 0);
  game.score = 0;
  clear_awards();
  game.abductor_lift_speed = -0.2;
  game.speed_mode = 0;
  game.planet_intact = 1;
  game.ground_colour = colour_table[4];
  game.planet_flash_timer = 0;
  game.harrier_interval = 2150;
  game.harrier_timer = game.harrier_interval;
  game.next_harrier = kFirstHarrier;
  game.next_splinter = kFirstSplinter;
  game.hyperspace_timer = 0;
  game.message_active = 0;
  game.game_frozen = 0;
  game.wave_end_timer = 0;
  game.wave = 1;
}

void set_up_synth() {
  set_master_level(4.0f);
  build_sound_tables();
}

void new_game() {
  game.paused = 0;
  game.wave = 1;
  clear_slots(0, kObjectSlots);
  reset_ship_and_camera();
  clear_playfield();
  // The planet is whole again before the first wave is placed: a game begun
  // after the planet's destruction opens with abductors, not hunters.
  game.planet_intact = 1;
  // Every colonist slot is empty here, so the first wave places none; the
  // placement below is the one wave 1 plays with.
  start_wave();
  clear_enemy_shots();
  for (int i = kFirstColonist; i < kFirstColonist + kColonistCount; ++i) {
    ObjectSlot& o = game.object_table[i];
    o.x = random_ground_x();
    o.y = kColonistStartRow;
    o.active = 1;
    o.colour = colour_table[11];
    o.vx = random_unit() - 0.5;
    o.vy = 0;
    o.state = colonist::kWalking;
    o.sprite = sprite::kColonist;
    o.frame = 0;
  }
  // 180, not start-up's 999: one last debris step runs, moving the pieces
  // once more and painting them black; none is drawn until the next wreck.
  // Kept as the game has always played.
  game.debris_timer = 180;
  clear_particles();
  game.next_bonus_score = 10000;
  game.lives = 3;
  game.smart_bombs = 3;
  for (int i = kFirstAbductor; i < kObjectSlots; ++i) game.object_table[i].points = 150;
  for (int i = kFirstHarrier; i < kFirstMinelayer; ++i) game.object_table[i].points = 200;
  for (int i = kFirstMinelayer; i < kFirstCluster; ++i) game.object_table[i].points = 250;
  for (int i = kFirstCluster; i < kFirstSplinter; ++i) game.object_table[i].points = 1000;
  game.score = 0;
  game.planet_flash_timer = 0;
  game.next_harrier = kFirstHarrier;
  game.hyperspace_timer = 0;
  game.message_active = 0;
  game.game_frozen = 0;
  game.wave_end_timer = 0;
  // Two notes a little apart in pitch, started together.
  play_chord({{.voice = 1, .level = 7, .frequency = 15.0f, .duration = 50.0f},
              {.voice = 2, .level = 7, .frequency = 15.03f, .duration = 50.0f}});
  game.next_splinter = kFirstSplinter;
  build_sound_tables();
  game.siren_timer = 0;
}

void start_wave() {
  std::memset(game.key_hit, 0, sizeof game.key_hit);
  clear_slots(kFirstAbductor, kObjectSlots);
  if ((game.wave & 3) == 0) {
    // Every fourth wave gives all ten colonists back, whatever became of them.
    for (int i = kFirstColonist; i < kFirstColonist + kColonistCount; ++i) game.object_table[i].active = 1;
    game.ground_colour = colour_table[10];
  } else {
    game.ground_colour = colour_table[4];
  }
  place_colonists_on_ground();
  place_abductors();
  place_minelayers();
  place_clusters();
  game.ship_destroyed = 0;
  game.death_timer = 0;
  clear_enemy_shots();
  clear_particles();
  game.frame_counter = 0;
  clear_awards();
  // Faster with every wave and never capped: at wave 21 an abductor lifts
  // 1.2 rows a frame.
  // Kept as the game has always played.
  game.abductor_lift_speed = -0.2 - (game.wave - 1) * 0.05;
  game.harrier_timer = game.harrier_interval;
  clear_playfield();
  reset_ship_and_camera();
  clear_lasers();
  clear_enemy_shots();
  game.bonus_colonists_shown = 0;
}
