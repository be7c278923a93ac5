// The hall of fame's cost while playing: the bookkeeping of every pass (the
// copy of the state it starts with) against the 16.7 ms of a 60 Hz frame;
// the memory a two-hour game's replay holds while it is played; and the end
// of that game: the game thread's share between two passes (the game handed
// to the keeper), and the keeper's (its replay made, written whole, synced).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "app/error_lines.h"
#include "platform/fake_platform.h"
#include "scores/game_keeper.h"
#include "scores/game_recorder.h"
#include "scores/hall_of_fame.h"
#include "state/game_state.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
// Two hours at 60 passes a second, and what the simulator's bot reads in
// them: 216000 passes of its recording hold some 67800 entries.
constexpr int kPasses = 2 * 216000;
constexpr int kEntries = 2 * 67800;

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

// A game of two hours: every pass's bookkeeping, its reads, then its end,
// kept in a fresh data directory by the keeper's thread.
void BM_ATwoHourGame(benchmark::State& state) {
  FakePlatform fake;
  fake.log_calls = false;
  set_platform(&fake);
  std::string dir = "/tmp/zx_bench_hall_" + std::to_string(getpid());
  for (auto _ : state) {
    std::filesystem::remove_all(dir);
    reset_game_state();
    game.lives = 3;
    auto hall = std::make_shared<HallOfFame>(dir, error_printer("zentharax_bench"));
    double keep_seconds = 0;
    size_t file_bytes = 0;
    GameKeeper keeper(
        [&](const FinishedGame& done, const std::string& date) {
          auto start = std::chrono::steady_clock::now();
          file_bytes = done.replay_text().size();
          hall->keep(done, date);
          keep_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          return hall->caption();
        },
        hall->caption());
    GameRecorder recorder(fake, [&](FinishedGame&& done) { keeper.keep(std::move(done), "2026-12-24T12:00:00"); });
    recorder.game_starts();
    size_t held = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
      recorder.pass_starts();
      // kEntries reads spread evenly over the passes.
      if (int64_t{pass} * kEntries / kPasses != int64_t{pass + 1} * kEntries / kPasses) recorder.game_ticks();
      KeyEvent none;
      recorder.poll_event(none);
      game.score += 10;
      recorder.pass_ends();
    }
    held = recorder.entries_kept() * sizeof(ReplayEntry) + 2 * sizeof(GameState);
    auto end = std::chrono::steady_clock::now();
    recorder.run_ends();
    double game_thread_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - end).count();
    if (!keeper.finish(std::chrono::seconds(60))) state.SkipWithError("the keeper did not finish");
    state.counters["held_MB"] = static_cast<double>(held) / 1e6;
    state.counters["replay_file_MB"] = static_cast<double>(file_bytes) / 1e6;
    state.counters["game_thread_ms"] = game_thread_seconds * 1000;
    state.counters["keeper_ms"] = keep_seconds * 1000;
    if (hall->entries().size() != 1) state.SkipWithError("the game was not kept");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_PassBookkeeping);
BENCHMARK(BM_ATwoHourGame)->Unit(benchmark::kMillisecond)->Iterations(1);
