// Start-up work of the art and the planet: reading and parsing the two data
// files, and building the terrain. Each runs once before the first frame;
// the counter gives its cost as a share of one 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <chrono>

#include "gfx/data_files.h"
#include "gfx/sprites.h"
#include "gfx/text.h"
#include "state/game_state.h"
#include "world/terrain.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

template <typename Work>
void time_against_a_frame(benchmark::State& state, Work work) {
  auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    work();
    benchmark::ClobberMemory();
  }
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
  state.counters["frame_fraction"] = elapsed.count() / static_cast<double>(state.iterations()) / kFrameSeconds;
}

void BM_LoadSprites(benchmark::State& state) {
  time_against_a_frame(state, [] { load_sprites(game.sprite_sheet); });
}

void BM_LoadFont(benchmark::State& state) {
  time_against_a_frame(state, [] { load_font(); });
}

void BM_GenerateTerrain(benchmark::State& state) {
  time_against_a_frame(state, [] { generate_terrain(); });
}

}  // namespace

BENCHMARK(BM_LoadSprites);
BENCHMARK(BM_LoadFont);
BENCHMARK(BM_GenerateTerrain);
