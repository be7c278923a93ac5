// A game played live, on the game's own thread: each pass's lines written
// and handed to the sender, which makes a request every half second (sent
// nowhere, answered at once); and a game's first lines, its start state
// packed, written as it begins. Against the 16.7 ms of a 60 Hz frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "app/live_sender.h"
#include "net/net_client.h"
#include "platform/fake_platform.h"
#include "scores/game_recorder.h"
#include "state/game_state.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

// Every pass: its bookkeeping, a read in every third, the lines of the pass
// before sent on when half a second has gone by (every 30th pass).
void BM_LivePass(benchmark::State& state) {
  FakePlatform fake;
  fake.log_calls = false;
  set_platform(&fake);
  reset_game_state();
  game.lives = 3;
  uint32_t asked = 0;
  size_t acked = 0;  // the lines the last request brings the game to
  NetAnswer answer;
  LiveSender sender("http://scores.test", "bench", "zentharax_bench", [&](const NetRequest& request) {
    size_t from = request.url.find("from=");
    if (from != std::string::npos) {
      acked = std::stoul(request.url.substr(from + 5)) +
              static_cast<size_t>(std::count(request.body.begin(), request.body.end(), '\n')) - 1;
    }
    return ++asked;
  });
  GameRecorder recorder(fake, [](FinishedGame&&) {});
  recorder.write_lines_to([&](GameLines&& piece) { sender.add(std::move(piece)); });
  recorder.game_starts();
  recorder.pass_starts();
  recorder.pass_ends();
  LiveSender::Clock::time_point now{};
  answer.id = 0;
  int64_t pass = 0;
  for (auto _ : state) {
    recorder.pass_starts();
    if (pass % 3 == 0) recorder.game_ticks();
    KeyEvent none;
    recorder.poll_event(none);
    recorder.pass_ends();
    sender.step(now);
    if (asked != answer.id) {
      // The open's answer, then each request's lines acknowledged.
      answer.id = asked;
      answer.status = asked == 1 ? 201 : 200;
      answer.body = asked == 1 ? R"({"id": 1, "key": "0123456789abcdef0123456789abcdef"})"
                               : R"({"acked": )" + std::to_string(acked) + R"(, "watchers": 1})";
      sender.answered(answer, now);
    }
    now += std::chrono::microseconds(16667);
    ++pass;
  }
  state.counters["frame_fraction"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrameSeconds,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A game begun in play: the one before handed over, the new one's first
// lines written (its start state packed against a fresh game's).
void BM_LiveGameBegins(benchmark::State& state) {
  FakePlatform fake;
  fake.log_calls = false;
  set_platform(&fake);
  reset_game_state();
  game.lives = 3;
  size_t header_bytes = 0;
  GameRecorder recorder(fake, [](FinishedGame&&) {});
  recorder.write_lines_to([&](GameLines&& piece) {
    if (piece.begins) header_bytes = piece.text.size();
  });
  recorder.game_starts();
  for (auto _ : state) {
    recorder.pass_starts();
    recorder.game_starts();
    recorder.pass_ends();
  }
  state.counters["header_bytes"] = static_cast<double>(header_bytes);
  state.counters["frame_fraction"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrameSeconds,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_LivePass);
BENCHMARK(BM_LiveGameBegins)->Unit(benchmark::kMicrosecond);
