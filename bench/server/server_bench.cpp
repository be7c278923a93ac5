// The score server's benchmarks: how fast a game is verified (against real
// time: an hour of play is 216,000 passes), what a submission's canonical
// form costs, how many games 1, 4 and 8 workers verify a second on either
// engine (storage, the verifier's own process), and what a page, a rank and
// a page after a new verdict cost at a million games on either engine (the
// storage alone; bench/server/scores_load.sh asks over HTTP), and how soon
// a verdict reaches another server's board on PostgreSQL. Games: the
// simulator's bot and monkeys keep them.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "server_test_support.h"
#include "submission.h"
#include "verification.h"
#include "worker.h"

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

// What a submission costs the server itself before any verifier sees it:
// the game parsed and written back in its canonical form, on the thread
// that took the request. The longest kept game, and the hour-long one.
void BM_CanonicalForm(benchmark::State& state) {
  const std::string& text = state.range(0) == 0 ? games().front() : hour_long_game();
  StartReference reference;
  if (auto why = make_start_reference(reference)) state.SkipWithError(why->c_str());
  for (auto _ : state) {
    CanonicalGame game = canonical_game(text, reference);
    if (!game.fault.empty()) state.SkipWithError(game.fault.c_str());
    benchmark::DoNotOptimize(game.text.data());
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_CanonicalForm)->ArgName("hour_long")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// A thousand distinct games queued, then verified by 1, 4 or 8 workers
// (threads of one process, as a server's), on SQLite or on a PostgreSQL
// cluster of its own; timed from the first claim to the last verdict. Each
// is a kept game with its header's score changed, so each is re-run whole
// before it is turned away: a verification's full cost, on distinct games.
void BM_WorkersVerifyAThousandGames(benchmark::State& state) {
  constexpr int kGames = 1000;
  bool postgres = state.range(0) == 1;
  int workers = static_cast<int>(state.range(1));
  double done = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto storage = open_storage(new_database_url(postgres ? "postgresql" : "sqlite"), workers + 1);
    SubmissionDesk desk(*storage, {kGames, kGames});
    std::vector<int64_t> ids;
    for (int n = 0; n < kGames; ++n) {
      const std::string& g = games()[static_cast<size_t>(n) % games().size()];
      size_t at = g.find("score=") + 6;
      std::string forged = g.substr(0, at) + std::to_string(900000 + n) + g.substr(g.find(' ', at));
      SubmissionAnswer a = desk.submit("BENCH", "192.0.2.1", forged);
      if (a.status != 202) state.SkipWithError(a.body.c_str());
      ids.push_back(a.id);
    }
    WorkerSettings settings;
    settings.limits.program = ZX_VERIFY_PATH;
    settings.idle_poll_ms = 5;
    std::atomic<bool> stop{false};
    state.ResumeTiming();
    std::vector<std::thread> running;
    running.reserve(static_cast<size_t>(workers));
    for (int i = 0; i < workers; ++i) running.emplace_back([&] { run_worker(*storage, settings, stop); });
    // The last game queued is among the last claimed; then every one.
    for (int64_t id : ids) {
      while (storage->game(id)->status == GameStatus::queued) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop = true;
    for (std::thread& t : running) t.join();
    done += kGames;
  }
  state.counters["games_per_s"] = benchmark::Counter(done, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WorkersVerifyAThousandGames)
    ->ArgNames({"postgresql", "workers"})
    ->ArgsProduct({{0, 1}, {1, 4, 8}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A million verified games made in the database at once (scores with many
// ties), on either engine, with its order learnt by the first page.
constexpr int64_t kBoardGames = 1000000;
Storage& board_of_a_million(bool postgres) {
  static std::unique_ptr<Storage> made[2];
  std::unique_ptr<Storage>& storage = made[postgres ? 1 : 0];
  if (storage) return *storage;
  std::string url = new_database_url(postgres ? "postgresql" : "sqlite");
  open_storage(url, 1);  // the schema
  std::string games = std::to_string(kBoardGames);
  std::string columns =
      "INSERT INTO games (content_hash, name, replay, status, score, wave, play_seconds, submitted_ms, verified_seq)"
      " SELECT 'h' || x, 'P' || x, " +
      std::string(postgres ? "''::bytea" : "x''") +
      ", 'verified', (x * 7919) % 50000 * 10, 1 + x % 30, 100 + x % 900, 1767225600000 + x * 1000, x";
  run_sql(url, postgres ? columns + " FROM generate_series(1::bigint, " + games + ") AS x; ANALYZE games;"
                        : "WITH RECURSIVE g(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM g WHERE x < " + games + ") " +
                              columns + " FROM g;");
  run_sql(url, "UPDATE totals SET verified = " + games);
  storage = open_storage(url, 4);
  storage->scores(10, 0);
  return *storage;
}

// A page at a random depth, a game's rank at random, and a page read just
// after a new verdict (which the order must learn first), at a million
// games.
void BM_BoardAtAMillionGames(benchmark::State& state) {
  bool postgres = state.range(0) == 1;
  int kind = static_cast<int>(state.range(1));
  Storage& storage = board_of_a_million(postgres);
  std::mt19937_64 random(7);
  static int64_t made = 0;  // over every run of the benchmark: each game new
  for (auto _ : state) {
    int64_t at = static_cast<int64_t>(random() % static_cast<uint64_t>(kBoardGames));
    if (kind == 0) {
      benchmark::DoNotOptimize(storage.scores(10, at));
    } else if (kind == 1) {
      if (!storage.game_with_rank(at + 1)->rank) state.SkipWithError("a game without a rank");
    } else {
      std::string hash =
          "new-" + std::to_string(postgres) + "-" + std::to_string(++made) + "-" + std::to_string(state.iterations());
      storage.submit({"NEW", hash, "r", "192.0.2.1"}, {kBoardGames, kBoardGames});
      std::optional<Job> job = storage.claim(60000);
      if (!job) state.SkipWithError("nothing to claim");
      storage.finish(*job, {true, "", static_cast<int32_t>(at % 50000) * 10, 1, 100});
      benchmark::DoNotOptimize(storage.scores(10, at));
    }
  }
}
BENCHMARK(BM_BoardAtAMillionGames)
    ->ArgNames({"postgresql", "page_rank_after_verdict"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

// How long a verdict committed through one server takes to reach another
// server's board on the same PostgreSQL database: from the writer's commit
// until the other's board knows of it, heard, with no question asked.
void BM_AVerdictReachesAnotherServersBoard(benchmark::State& state) {
  std::string url = new_database_url("postgresql");
  std::unique_ptr<Storage> writer = open_storage(url, 1);
  std::unique_ptr<Storage> reader = open_storage(url, 1);
  std::atomic<bool> listening{false};
  reader->listen([&](const std::string& channel, const std::string& payload) {
    reader->board_heard(channel, payload);
    if (channel.empty()) listening = true;
  });
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!listening && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  if (!listening) state.SkipWithError("the reader never listened");
  int64_t verdicts = reader->verdicts_known();
  for (auto _ : state) {
    std::string hash = "heard-" + std::to_string(verdicts);
    writer->submit({"NEW", hash, "r", "192.0.2.1"}, {});
    std::optional<Job> job = writer->claim(60000);
    if (!job) state.SkipWithError("nothing to claim");
    writer->finish(*job, {true, "", 100, 1, 100});
    auto committed = std::chrono::steady_clock::now();
    ++verdicts;
    while (reader->verdicts_known() < verdicts &&
           std::chrono::steady_clock::now() - committed < std::chrono::seconds(10)) {
    }
    auto seen = std::chrono::steady_clock::now();
    if (reader->verdicts_known() < verdicts) state.SkipWithError("the verdict was never heard");
    state.SetIterationTime(std::chrono::duration<double>(seen - committed).count());
  }
}
BENCHMARK(BM_AVerdictReachesAnotherServersBoard)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
