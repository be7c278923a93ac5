#include "app/main_loop.h"

#include "app/daily_world.h"

#include "enemies/abduction.h"
#include "enemies/enemy_kinds.h"
#include "enemies/motion.h"
#include "enemies/setup.h"
#include "enemies/shots.h"
#include "enemies/wave_end.h"
#include "gfx/frame.h"
#include "gfx/frame_buffer.h"
#include "gfx/text.h"
#include "input/poll.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "scores/game_recorder.h"
#include "screens/messages.h"
#include "screens/title_screens.h"
#include "ship/collisions.h"
#include "ship/hyperspace.h"
#include "ship/ship.h"
#include "sound/siren.h"
#include "state/game_state.h"
#include "state/keyboard.h"
#include "world/lasers.h"
#include "world/particles.h"

namespace {

// Half a 60 Hz display period: the shortest a pass may take. Passes that
// present wait for the display anyway; this keeps the ones that do not (the
// skipped flips of speed mode 1, a frozen game in that mode) from spinning.
constexpr uint64_t kMinPassUs = 8333;

// Null outside run_game, so passes run on their own report to nobody.
GameRecorder* recorder = nullptr;

// daily: the seed of the day's world this game plays, if it is one.
void start_game(std::optional<uint32_t> daily = std::nullopt) {
  if (recorder) recorder->game_starts(daily ? daily_world_mark() : "");
  if (daily) {
    begin_daily_game(*daily);
  } else {
    new_game();
  }
}

void run_game_steps() {
  game.frame_counter += 1;
  game.scroll_delta = 0;
  if (game.hyperspace_timer == 0) {
    update_ship();
    check_collisions();
  }
  update_ship_debris();
  // With the ship destroyed, these move only while death_timer is above 250: at 251 they move, at
  // 250 they stand still.
  if (game.ship_destroyed == 0 || game.death_timer > 250) {
    move_objects();
    update_enemy_fire();
    update_particles();
  }
  update_lasers();
  update_abductors();
  steer_hunters();
  check_planet();
  update_harriers();
  update_minelayers();
  steer_splinters();
  update_awards();
  update_hyperspace();
  check_wave_end();
  watch_splinters();
}

}  // namespace

void pace_frame() { platform().pace(kMinPassUs); }

void handle_function_keys() {
  if (take_key_hit(key::kF5)) game.speed_mode = 0;
  if (take_key_hit(key::kF6)) game.speed_mode = 1;
  if (take_key_hit(key::kF7)) game.speed_mode = 2;
  if (take_key_hit(key::kF12)) start_game();
  if (take_key_hit(key::kP)) toggle_pause();
}

void run_pass() {
  draw_frame();
  present_or_flash();
  erase_frame();
  pace_frame();
  poll_input();
  handle_function_keys();
  update_message();
  draw_status();
  // Comes before the step, so a new game can take its first step in this same pass.
  if (game_over() && game.key_hit[key::kSpace]) start_game();
  if (game.game_frozen == 0) run_game_steps();
  update_siren();
  platform().set_pausable(game.paused == 0);
}

bool hand_over_game_so_far() { return recorder != nullptr && recorder->hand_over_so_far(); }

void run_game(GameRecorder* games) {
  recorder = games;
  init_game();
  std::optional<uint32_t> daily = daily_world_seed();
  if (daily) keep_start_up_state();
  start_screen();
  title_screen();
  start_game(daily);
  while (game.key_down[key::kEscape] == 0) {
    if (recorder) recorder->pass_starts();
    run_pass();
    if (recorder) recorder->pass_ends();
  }
  if (recorder) recorder->run_ends();
  recorder = nullptr;
}
