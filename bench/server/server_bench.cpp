// The score server's benchmarks: how fast a game is verified (against real
// time: an hour of play is 216,000 passes), and how many submissions four
// workers verify a second, through the whole path (HTTP, storage, the
// verifier's own process). Games: the simulator's bot and monkeys keep them.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "score_server.h"
#include "verification.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPassesPerHour = 216000;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The games kept by simulator runs (one set of arguments each), longest
// first.
std::vector<std::string> kept_by(const std::vector<std::string>& runs) {
  fs::path home = fs::temp_directory_path() / ("zx-server-bench-" + std::to_string(getpid()));
  std::vector<std::string> texts;
  for (size_t i = 0; i < runs.size(); ++i) {
    fs::path dir = home / std::to_string(i);
    fs::create_directories(dir);
    std::string command = "cd " + dir.string() + " && XDG_DATA_HOME=" + dir.string() + " " ZX_SIM_PATH " " + runs[i] +
                          " --keep-scores > /dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("the simulator failed: " + command);
    for (const auto& entry : fs::directory_iterator(dir / "zentharax")) {
      if (entry.path().extension() == ".replay") texts.push_back(read_file(entry.path()));
    }
  }
  fs::remove_all(home);
  std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return texts;
}

// Every game kept by a bot run and some monkey runs, longest first.
const std::vector<std::string>& games() {
  static const std::vector<std::string> kept = [] {
    std::vector<std::string> runs = {"--bot --passes 200000"};
    for (int seed = 1; seed <= 6; ++seed) runs.push_back("--seed " + std::to_string(seed) + " --passes 30000");
    return kept_by(runs);
  }();
  return kept;
}

// A kept game of about an hour: the bot's first game, paused at pass 5,000
// for 209,000 passes (the bot survives minutes, not an hour). A paused pass
// skips the game steps, so this is an hour of passes, not of play.
const std::string& hour_long_game() {
  static const std::string kept = kept_by({"--bot --passes 240000 --long-pause 209000"}).front();
  return kept;
}

// One game verified in this process: parse, start-state checks, the re-run.
void verify_timed(benchmark::State& state, const std::string& text) {
  int64_t passes = 0;
  for (auto _ : state) {
    Verdict v = verify_game(text);
    if (!v.verified) state.SkipWithError(v.reason.c_str());
    passes += v.passes;
  }
  state.counters["passes"] = static_cast<double>(passes) / static_cast<double>(state.iterations());
  state.counters["times_real_time"] = benchmark::Counter(static_cast<double>(passes) / 60, benchmark::Counter::kIsRate);
  state.counters["s_per_hour_of_play"] = benchmark::Counter(static_cast<double>(passes) / kPassesPerHour,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_VerifyOneGame(benchmark::State& state) { verify_timed(state, games()[static_cast<size_t>(state.range(0))]); }
BENCHMARK(BM_VerifyOneGame)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_VerifyAnHourLongPausedGame(benchmark::State& state) { verify_timed(state, hour_long_game()); }
BENCHMARK(BM_VerifyAnHourLongPausedGame)->Unit(benchmark::kMillisecond);

// Every kept game submitted over HTTP to a server with four workers on
// SQLite, timed until the last verdict.
void BM_SubmissionsVerifiedWithFourWorkers(benchmark::State& state) {
  fs::path dir = fs::temp_directory_path() / ("zx-server-bench-db-" + std::to_string(getpid()));
  double games_done = 0;
  double passes = 0;
  for (auto _ : state) {
    fs::remove_all(dir);
    ServerSettings s;
    s.db_url = "sqlite:" + (dir / "scores.db").string();
    s.http.port = 0;
    s.workers = 4;
    s.submissions_per_minute = 0;
    s.worker.limits.program = ZX_VERIFY_PATH;
    s.worker.idle_poll_ms = 5;
    ScoreServer server(s);
    std::string error;
    if (!server.bind(error)) state.SkipWithError(error.c_str());
    std::thread running([&] { server.run(); });
    httplib::Client c("127.0.0.1", server.port());
    std::vector<int64_t> ids;
    for (const std::string& g : games()) {
      auto r = c.Post("/api/games?name=BENCH", g, "text/plain");
      if (!r || r->status != 202) state.SkipWithError("a submission was refused");
      ids.push_back(nlohmann::json::parse(r->body)["id"]);
    }
    for (int64_t id : ids) {
      for (int i = 0; i < 60000; ++i) {
        nlohmann::json game = nlohmann::json::parse(c.Get("/api/games/" + std::to_string(id))->body);
        if (game["status"] == "verified") passes += game["play_seconds"].get<double>() * 60;
        if (game["status"] != "queued") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    games_done += static_cast<double>(ids.size());
    server.stop();
    running.join();
  }
  fs::remove_all(dir);
  state.counters["games_per_s"] = benchmark::Counter(games_done, benchmark::Counter::kIsRate);
  state.counters["passes_per_s"] = benchmark::Counter(passes, benchmark::Counter::kIsRate);
  state.counters["games"] = games_done / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SubmissionsVerifiedWithFourWorkers)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
