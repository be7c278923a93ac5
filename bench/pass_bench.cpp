// One whole pass of the main loop (draw, present, erase, input, steps) on the
// most crowded world the game reaches, against the 16.7 ms of a 60 Hz frame;
// the start-state check on that world (a replay's start, and after every
// pass a fuzzed state plays); and the start-up work (loaders, terrain,
// sound tables).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>

#include "app/main_loop.h"
#include "enemies/setup.h"
#include "gfx/sprites.h"
#include "gfx/text.h"
#include "platform/display_modes.h"
#include "platform/fake_platform.h"
#include "sound/sound_tables.h"
#include "sound/synth.h"
#include "state/game_state.h"
#include "state/invariants.h"
#include "state/object_names.h"
#include "world/terrain.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

// Every colonist and enemy slot in use and in view, every pool full.
void crowd_the_world() {
  game.wave = 6;
  start_wave();
  for (int slot = 0; slot < kFirstUnusedSlot; ++slot) {
    ObjectSlot& o = game.object_table[slot];
    o.active = 1;
    o.spawn_delay = 1;
    o.x = 10.0f + static_cast<float>(slot * 4 % 290);
    o.y = 60.0f + static_cast<float>(slot * 7 % 160);
    o.vx = 0.5f;
    o.vy = 0.25f;
    if (o.sprite == 0) {
      o.sprite = slot < kFirstAbductor    ? sprite::kColonist
                 : slot < kFirstHarrier   ? sprite::kAbductor
                 : slot < kFirstMinelayer ? sprite::kHarrier
                                          : sprite::kSplinter;
    }
    o.colour = 0x1C;
    o.wraps_vertically = slot >= kFirstHarrier;
    o.state = slot < kFirstAbductor ? colonist::kWalking : kNoState;
  }
  for (int i = 0; i < kLaserSlots; ++i) {
    game.laser_active[i] = 1;
    game.laser_x[i] = 70 + 30 * i;
    game.laser_y[i] = 106;
    game.laser_dx[i] = 8;
  }
  for (int i = 0; i < kShotSlots; ++i) {
    game.shot_active[i] = 1;
    game.shot_timer[i] = 300;
    game.shot_x[i] = 20.0f + 14.0f * i;
    game.shot_y[i] = 120.0f;
    game.shot_vx[i] = -0.5f;
  }
  for (int i = 0; i < kParticleSlots; ++i) {
    game.particle_active[i] = 1;
    game.particle_timer[i] = 50;
    game.particle_x[i] = 2.0f + 2.5f * i;
    game.particle_y[i] = 150.0f;
    game.particle_vx[i] = 1.0f;
    game.particle_colour[i] = 0xFF;
  }
  for (int i = 0; i < kAwardSlots; ++i) {
    game.award_active[i] = 1;
    game.award_x[i] = 40.0f + 50.0f * i;
    game.award_y[i] = 90.0f;
    game.award_timer[i] = 80;
    game.award_sprite[i] = 32;
  }
}

// A game set up on `fake` and crowded: the world both benchmarks below time.
void set_up_crowded_game(FakePlatform& fake) {
  fake.log_calls = false;
  set_platform(&fake);
  fake.set_video_mode(kStartupMode);
  reset_game_state();
  init_game();
  new_game();
  crowd_the_world();
}

void BM_CrowdedPass(benchmark::State& state) {
  FakePlatform fake;
  set_up_crowded_game(fake);
  static GameState crowded;
  crowded = game;

  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    run_pass();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Back to the crowd, so every pass measured is the crowded one.
    state.PauseTiming();
    game = crowded;
    state.ResumeTiming();
  }
  state.counters["frame_fraction"] = seconds / static_cast<double>(state.iterations()) / kFrameSeconds;
  set_platform(nullptr);
}

void BM_StartStateCheck(benchmark::State& state) {
  FakePlatform fake;
  set_up_crowded_game(fake);
  for (auto _ : state) {
    std::string refused = check_start_state(game);
    if (!refused.empty()) {
      state.SkipWithError(refused.c_str());
      break;
    }
    benchmark::DoNotOptimize(refused);
  }
  set_platform(nullptr);
}

void BM_StartUpWork(benchmark::State& state) {
  FakePlatform fake;  // the sound tables are written under the audio lock
  set_platform(&fake);
  for (auto _ : state) {
    load_sprites(game.sprite_sheet);
    load_font();
    generate_terrain();
    build_sound_tables();
    benchmark::ClobberMemory();
  }
  set_platform(nullptr);
}

}  // namespace

BENCHMARK(BM_CrowdedPass);
BENCHMARK(BM_StartStateCheck);
BENCHMARK(BM_StartUpWork)->Unit(benchmark::kMillisecond);
