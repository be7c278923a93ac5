/*
 * Keeps the chosen seed, its day and a copy of the start-up state for the whole program, and
 * begins games from them. keep_start_up_state has to come before begin_daily_game, which otherwise
 * goes on from whatever the global game holds; daily_start_state runs the two in that order on a
 * fake platform.
 */
#include "app/daily_world.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "app/program.h"
#include "enemies/setup.h"
#include "platform/fake_platform.h"
#include "replay/state_bytes.h"
#include "state/game_state.h"

namespace {

std::optional<uint32_t> world_seed;
std::string world_day;
std::unique_ptr<GameState> start_up;

}  // namespace

void play_daily_world(std::optional<uint32_t> seed, const std::string& day) {
  world_seed = seed;
  world_day = day;
}

std::optional<uint32_t> daily_world_seed() { return world_seed; }

std::string daily_world_mark() {
  if (!world_seed) return "";
  return world_day.empty() ? std::to_string(*world_seed) : world_day;
}

void keep_start_up_state() {
  if (!start_up) start_up = std::make_unique<GameState>();
  *start_up = game;
  std::fill(std::begin(start_up->key_down), std::end(start_up->key_down), 0);
  std::fill(std::begin(start_up->key_hit), std::end(start_up->key_hit), 0);
}

void begin_daily_game(uint32_t seed) {
  if (start_up) game = *start_up;
  // Set after the copy, which would overwrite it, and before new_game(), so that the new game
  // begins from the seed.
  game.random_state = seed;
  new_game();
}

std::vector<uint8_t> daily_start_state(uint32_t seed) {
  FakePlatform fake;
  fake.log_calls = false;
  fake.copy_to_surface = false;
  std::vector<uint8_t> bytes;
  run_on_platform(fake, "", [&] {
    init_game();
    keep_start_up_state();
    begin_daily_game(seed);
    bytes = state_bytes(game);
  });
  return bytes;
}
