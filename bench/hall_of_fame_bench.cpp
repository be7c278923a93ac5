// The hall of fame's cost while playing: the bookkeeping of every pass (the
// copy of the state it starts with) against the 16.7 ms of a 60 Hz frame;
// the memory an hour-long game's replay holds while it is played; and the
// end of that game, its replay written whole and synced, between two passes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/error_lines.h"
#include "platform/fake_platform.h"
#include "scores/game_recorder.h"
#include "scores/hall_of_fame.h"
#include "state/game_state.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
// An hour at 60 passes a second, and what the simulator's bot reads in one:
// 216000 passes of its recording hold some 67800 entries.
constexpr int kPassesInAnHour = 216000;
constexpr int kEntriesInAnHour = 67800;

void BM_PassBookkeeping(benchmark::State& state) {
  FakePlatform fake;
  fake.log_calls = false;
  set_platform(&fake);
  reset_game_state();
  game.lives = 3;
  GameRecorder recorder(fake, [](const FinishedGame&) {});
  recorder.game_starts();
  for (auto _ : state) {
    recorder.pass_starts();
    recorder.pass_ends();
  }
  // The share of a frame one pass's bookkeeping takes.
  state.counters["frame_fraction"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrameSeconds,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A game of an hour: every pass's bookkeeping, its reads, then its end with
// the replay kept in a fresh data directory.
void BM_AnHourLongGame(benchmark::State& state) {
  FakePlatform fake;
  fake.log_calls = false;
  set_platform(&fake);
  std::string dir = "/tmp/zx_bench_hall_" + std::to_string(getpid());
  for (auto _ : state) {
    std::filesystem::remove_all(dir);
    reset_game_state();
    game.lives = 3;
    HallOfFame hall(dir, error_printer("zentharax_bench"));
    double end_seconds = 0;
    size_t file_bytes = 0;
    GameRecorder recorder(fake, [&](const FinishedGame& done) {
      auto start = std::chrono::steady_clock::now();
      hall.keep(done, "2026-12-24T12:00:00");
      end_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      file_bytes = done.replay_text.size();
    });
    recorder.game_starts();
    size_t held = 0;
    for (int pass = 0; pass < kPassesInAnHour; ++pass) {
      recorder.pass_starts();
      // kEntriesInAnHour reads spread evenly over the passes.
      if (int64_t{pass} * kEntriesInAnHour / kPassesInAnHour !=
          int64_t{pass + 1} * kEntriesInAnHour / kPassesInAnHour) {
        recorder.game_ticks();
      }
      KeyEvent none;
      recorder.poll_event(none);
      game.score += 10;
      recorder.pass_ends();
    }
    held = recorder.entries_kept() * sizeof(ReplayEntry) + 2 * sizeof(GameState);
    auto end = std::chrono::steady_clock::now();
    recorder.run_ends();
    double total_end = std::chrono::duration<double>(std::chrono::steady_clock::now() - end).count();
    state.counters["held_MB"] = static_cast<double>(held) / 1e6;
    state.counters["replay_file_MB"] = static_cast<double>(file_bytes) / 1e6;
    state.counters["keep_ms"] = end_seconds * 1000;
    state.counters["game_end_ms"] = total_end * 1000;
    if (hall.entries().size() != 1) state.SkipWithError("the game was not kept");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_PassBookkeeping);
BENCHMARK(BM_AnHourLongGame)->Unit(benchmark::kMillisecond)->Iterations(1);
