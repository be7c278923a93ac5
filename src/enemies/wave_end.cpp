#include "enemies/wave_end.h"

#include <cstdio>

#include "enemies/enemy_kinds.h"
#include "enemies/setup.h"
#include "gfx/frame_buffer.h"
#include "state/game_state.h"
#include "state/message.h"

namespace {

constexpr int32_t kWaveEndCountdown = 20;
constexpr int32_t kMessageAt = 2;
constexpr int32_t kNextWaveAt = 1;
constexpr int kWaveMessageFrames = 150;
constexpr int32_t kPlanetFlashFrames = 100;

bool keeps_wave_going(const ObjectSlot& o) { return o.active || o.spawn_delay > 0; }

// Abductors and every slot from the minelayers on, the never-filled ones
// included; colonists and harriers do not hold a wave up.
int32_t enemies_left() {
  int32_t n = 0;
  for (int i = kFirstAbductor; i < kFirstHarrier; ++i) n += keeps_wave_going(game.object_table[i]);
  for (int i = kFirstMinelayer; i < kObjectSlots; ++i) n += keeps_wave_going(game.object_table[i]);
  return n;
}

void destroy_planet() {
  game.planet_flash_timer = kPlanetFlashFrames;
  game.planet_intact = 0;
  // Waiting abductors too: they will materialise as hunters.
  for (int i = kFirstAbductor; i < kFirstHarrier; ++i) turn_into_hunter(game.object_table[i]);
}

}  // namespace

int32_t count_colonists() {
  int32_t n = 0;
  for (int i = kFirstColonist; i < kFirstAbductor; ++i) n += game.object_table[i].active != 0;
  return n;
}

void check_planet() {
  // Once destroyed it stays so: colonists given back later cannot destroy it again.
  if (game.planet_intact == 1 && count_colonists() == 0) destroy_planet();
  if (game.planet_flash_timer > 0) {
    game.planet_flash_timer -= 1;
    if ((game.planet_flash_timer & 3) == 3) {
      game.flash_timer = 2;
      game.flash_colour = colour_table[13];
    }
  }
}

void check_wave_end() {
  // Not re-armed while it runs; the next wave's waiting enemies keep it at 0.
  if (enemies_left() == 0 && game.wave_end_timer == 0) game.wave_end_timer = kWaveEndCountdown;
  if (game.wave_end_timer > 0) game.wave_end_timer -= 1;
  if (game.wave_end_timer == kMessageAt) {
    std::snprintf(game.format_buffer, sizeof game.format_buffer, "ATTACK WAVE %i COMPLETE", game.wave);
    // The message freezes the game, holding the timer at 2 until it is over.
    show_message(game.format_buffer, kEndOfWaveMessage, kWaveMessageFrames);
  }
  if (game.wave_end_timer == kNextWaveAt) {
    game.wave += 1;
    start_wave();
  }
}
