// Servers and workers as separate processes on one PostgreSQL database: the
// queue shared, a dead worker's game taken over, a database restart lived
// through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "replay/replay_file.h"
#include "server_test_support.h"
#include "state/game_state.h"
#include "storage.h"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A zentharax-server process in a process group of its own, killed with it.
class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("no pipe");
    args.insert(args.begin(), server_path());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      // Gone with the test, however the test ends.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(out[1], 1);
      close(out[0]);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    // The first line says it is serving (and on which port) or working.
    std::string line;
    char c = 0;
    pollfd p{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0 && read(out[0], &c, 1) == 1) line += c;
    close(out[0]);
    size_t at = line.find("http://127.0.0.1:");
    if (at != std::string::npos) port_ = std::stoi(line.substr(at + 17));
    if (line.empty()) throw std::runtime_error("the server did not start");
  }
  ~ServerProcess() { kill_now(); }
  void kill_now() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
};

std::vector<std::string> http_server(const std::string& db) {
  return {"--db", db, "--listen", "127.0.0.1:0", "--workers", "0", "--rate", "0"};
}
std::vector<std::string> worker(const std::string& db, const std::string& verifier = verifier_path(),
                                const std::string& lease = "60") {
  return {"--db", db, "--no-http", "--workers", "1", "--verifier", verifier, "--lease-seconds", lease};
}

httplib::Result submit(httplib::Client& c, const std::string& body, const std::string& name) {
  return c.Post("/api/games?name=" + name, body, "text/plain");
}

json game(httplib::Client& c, int64_t id) {
  auto r = c.Get("/api/games/" + std::to_string(id));
  if (!r || r->status != 200) return json::object();
  return json::parse(r->body);
}

// The game's record once it has a verdict (bounded wait).
json verdict(httplib::Client& c, int64_t id, std::chrono::seconds most = 30s) {
  auto until = std::chrono::steady_clock::now() + most;
  json g;
  while (std::chrono::steady_clock::now() < until) {
    g = game(c, id);
    if (g.value("status", "queued") != "queued") return g;
    std::this_thread::sleep_for(20ms);
  }
  return g;
}

// Whether the server's board comes to hold total games (bounded wait): a
// verdict given elsewhere reaches it once it is heard of.
bool board_reaches(httplib::Client& c, int64_t total, std::chrono::seconds most = 10s) {
  auto until = std::chrono::steady_clock::now() + most;
  while (std::chrono::steady_clock::now() < until) {
    auto r = c.Get("/api/scores");
    if (r && r->status == 200 && json::parse(r->body)["total"] == total) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// A distinct file the verifier rejects: with the header's score changed,
// after playing it.
std::string forged(const std::string& replay, int n) {
  size_t at = replay.find("score=") + 6;
  size_t end = replay.find(' ', at);
  return replay.substr(0, at) + std::to_string(900000 + n) + replay.substr(end);
}
// A distinct kept game the verifier rejects before playing it: its clock
// runs backwards at the start.
std::string clock_forged(const std::string& replay, int n) {
  return edited_replay(replay, [n](Replay& r, GameState&) {
    uint32_t at = 5000 + static_cast<uint32_t>(n);
    r.entries.insert(r.entries.begin(),
                     {ReplayEntry{0, at, ReplayKind::clock, 0}, ReplayEntry{0, at - 10, ReplayKind::clock, 0}});
  });
}

// What a client sending game after game has been told, for a test to wait
// on (bounded) from another thread.
class Tally {
 public:
  void accepted(int64_t id) {
    std::lock_guard lock(mutex_);
    accepted_.push_back(id);
    changed_.notify_all();
  }
  void unavailable() {
    std::lock_guard lock(mutex_);
    ++unavailable_;
    changed_.notify_all();
  }
  // Until at least that many were accepted and refused as unavailable.
  bool wait_for(size_t accepted, int unavailable, std::chrono::seconds most = 60s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, most, [&] { return accepted_.size() >= accepted && unavailable_ >= unavailable; });
  }
  size_t accepted_count() {
    std::lock_guard lock(mutex_);
    return accepted_.size();
  }
  int unavailable_count() {
    std::lock_guard lock(mutex_);
    return unavailable_;
  }
  std::vector<int64_t> accepted_ids() {
    std::lock_guard lock(mutex_);
    return accepted_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int64_t> accepted_;
  int unavailable_ = 0;
};

TEST(ScaleOut, TwoServersAndThreeWorkersShareOneDatabase) {
  std::string db = shared_cluster().new_database();
  ServerProcess first(http_server(db));
  ServerProcess second(http_server(db));
  std::vector<std::unique_ptr<ServerProcess>> workers;
  workers.reserve(3);
  for (int i = 0; i < 3; ++i) workers.push_back(std::make_unique<ServerProcess>(worker(db)));
  httplib::Client a("127.0.0.1", first.port());
  httplib::Client b("127.0.0.1", second.port());

  std::vector<int64_t> ids;
  int n = 0;
  for (const KeptGame& g : kept_games()) {
    for (const std::string& body : {g.replay, forged(g.replay, n++), forged(g.replay, n++)}) {
      auto r = submit(ids.size() % 2 ? a : b, body, std::string("P").append(std::to_string(ids.size())));
      ASSERT_TRUE(r && r->status == 202);
      ids.push_back(json::parse(r->body)["id"]);
    }
  }
  // Each server sees what the other took; the workers share the queue.
  auto again = submit(a, kept_games()[0].replay, "AGAIN");
  ASSERT_TRUE(again);
  EXPECT_EQ(json::parse(again->body)["id"], ids[0]);
  for (size_t i = 0; i < ids.size(); ++i) {
    json g = verdict(i % 2 ? b : a, ids[i]);
    EXPECT_EQ(g["status"], i % 3 == 0 ? "verified" : "rejected") << i << ": " << g.dump();
  }
  EXPECT_TRUE(board_reaches(a, static_cast<int64_t>(kept_games().size())));
  EXPECT_TRUE(board_reaches(b, static_cast<int64_t>(kept_games().size())));
  json scores = json::parse(b.Get("/api/scores?limit=100")->body);
  EXPECT_EQ(scores["total"], kept_games().size()) << "each verified game once";
  std::set<int64_t> listed;
  for (const json& e : scores["entries"]) listed.insert(e["id"].get<int64_t>());
  EXPECT_EQ(listed.size(), kept_games().size());
  EXPECT_EQ(a.Get("/api/scores?limit=100")->body, b.Get("/api/scores?limit=100")->body);
}

// Each server's board learns every verdict, whoever gives it, without
// asking the database at each request: heard of as it is committed (the
// database announces it, whatever wrote it). Once
// the servers' listening connections are lost, a verdict given before they
// are back is read afresh then.
TEST(ScaleOut, EachVerdictReachesEveryServersBoard) {
  std::string db = shared_cluster().new_database();
  ServerProcess first(http_server(db));
  ServerProcess second(http_server(db));
  httplib::Client a("127.0.0.1", first.port());
  httplib::Client b("127.0.0.1", second.port());
  std::unique_ptr<Storage> elsewhere = open_storage(db, 1);
  const std::string listeners =
      "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'zentharax-server listener'"
      " AND datname = current_database()";
  auto listening = [&] {
    auto until = std::chrono::steady_clock::now() + 10s;
    while (run_sql(db, listeners) != "2" && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    return run_sql(db, listeners) == "2";
  };
  int64_t given = 0;
  auto verify = [&] {
    ++given;
    std::string name = std::string("V").append(std::to_string(given));
    elsewhere->submit({name, std::string("hash-").append(name), "replay", "192.0.2.1"}, QueueBounds{});
    std::optional<Job> job = elsewhere->claim(60000);
    ASSERT_TRUE(job && elsewhere->finish(*job, {true, "", 100 * static_cast<int32_t>(given), 1, 10}));
  };
  ASSERT_TRUE(listening());
  // Each server has read the count once, and trusts it from then on.
  EXPECT_TRUE(board_reaches(a, 0));
  EXPECT_TRUE(board_reaches(b, 0));
  for (int i = 0; i < 3; ++i) {
    verify();
    EXPECT_TRUE(board_reaches(a, given)) << given;
    EXPECT_TRUE(board_reaches(b, given)) << given;
  }
  // A verdict written as a server of an older version writes it, with no
  // word of its own: the database announces it all the same.
  ++given;
  run_sql(db,
          "INSERT INTO games (content_hash, name, replay, submitted_ms) VALUES ('old', 'OLD', '', 0);"
          " UPDATE games SET status = 'verified', score = 1 WHERE content_hash = 'old'");
  EXPECT_TRUE(board_reaches(a, given));
  EXPECT_TRUE(board_reaches(b, given));
  run_sql(db,
          "SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE application_name = "
          "'zentharax-server listener' AND datname = current_database()");
  verify();
  ASSERT_TRUE(listening()) << "both servers listen again";
  EXPECT_TRUE(board_reaches(a, given));
  EXPECT_TRUE(board_reaches(b, given));
  EXPECT_EQ(json::parse(a.Get("/api/scores")->body)["entries"][0]["name"], "V5");
}

TEST(ScaleOut, AGameWhoseWorkerWasKilledIsVerifiedByAnotherAfterTheLease) {
  std::string db = shared_cluster().new_database();
  std::string dir = temporary_directory("slow");
  // A verifier that takes its time, so the worker is killed mid-job (it
  // cannot start a process of its own: a verifier may not); but not at its
  // first run, the server's check of it at start-up.
  std::string slow = dir + "/slow-verify";
  std::ofstream(slow) << "#!/bin/sh\n[ -e " << dir << "/checked ] || { : > " << dir << "/checked; exec "
                      << verifier_path() << "; }\nexec sleep 20\n";
  chmod(slow.c_str(), 0755);
  ServerProcess http(http_server(db));
  httplib::Client c("127.0.0.1", http.port());
  ServerProcess doomed(worker(db, slow, "2"));
  auto r = submit(c, kept_games()[0].replay, "KILLED");
  ASSERT_TRUE(r && r->status == 202);
  int64_t id = json::parse(r->body)["id"];
  // The doomed worker has claimed it once the queue is empty to a second
  // look; a worker started now finds nothing until the lease runs out.
  std::this_thread::sleep_for(500ms);
  doomed.kill_now();
  EXPECT_EQ(game(c, id)["status"], "queued");
  auto killed_at = std::chrono::steady_clock::now();
  ServerProcess rescuer(worker(db));
  json g = verdict(c, id);
  EXPECT_EQ(g["status"], "verified") << g.dump();
  EXPECT_GE(std::chrono::steady_clock::now() - killed_at, 1s) << "taken over only after the lease";
  EXPECT_EQ(json::parse(c.Get("/api/scores")->body)["total"], 1);
}

// A client sends game after game while the database stops and starts
// again: each step waits for what it needs (games accepted before, a 503
// while it is down, games accepted after), however fast the build is.
TEST(ScaleOut, ADatabaseRestartLosesNothingAccepted) {
  std::string db = shared_cluster().new_database();
  ServerProcess http(http_server(db));
  ServerProcess verifier(worker(db));
  httplib::Client c("127.0.0.1", http.port());
  c.set_read_timeout(10, 0);
  const std::string& game_text = kept_games()[1].replay;

  std::atomic<bool> stop{false};
  Tally tally;
  std::thread client([&] {
    httplib::Client mine("127.0.0.1", http.port());
    for (int n = 0; n < 100000 && !stop; ++n) {
      auto r = submit(mine, clock_forged(game_text, n), "CLIENT");
      if (r && r->status == 202) {
        tally.accepted(json::parse(r->body)["id"]);
      } else if (r && r->status == 503) {
        // The database away, or (with a slow verifier) the queue full.
        bool away = r->body.find("the database is not available") != std::string::npos;
        if (away) {
          EXPECT_EQ(r->get_header_value("Retry-After"), "1");
          tally.unavailable();
        }
        std::this_thread::sleep_for(50ms);
      }
    }
  });
  struct StopClient {
    std::atomic<bool>& stop;
    std::thread& client;
    ~StopClient() {
      stop = true;
      if (client.joinable()) client.join();
    }
  } stop_client{stop, client};

  ASSERT_TRUE(tally.wait_for(3, 0)) << "games accepted before the outage";
  shared_cluster().stop();  // returns once the database is down
  auto during = submit(c, game_text, "DURING");
  ASSERT_TRUE(during);
  EXPECT_EQ(during->status, 503) << during->body;
  EXPECT_TRUE(tally.wait_for(3, 1)) << "the client told the database is away";
  size_t before_restart = tally.accepted_count();
  shared_cluster().start();
  // The same game again now goes in.
  int64_t after = -1;
  for (int i = 0; i < 100 && after < 0; ++i) {
    auto r = submit(c, game_text, "AFTER");
    if (r && r->status == 202) after = json::parse(r->body)["id"];
    if (after < 0) std::this_thread::sleep_for(100ms);
  }
  ASSERT_GE(after, 0);
  EXPECT_TRUE(tally.wait_for(before_restart + 3, 1)) << "the client's games accepted after the outage";
  stop = true;
  client.join();
  for (int64_t id : tally.accepted_ids()) EXPECT_EQ(game(c, id).value("id", int64_t{-1}), id);
  EXPECT_EQ(verdict(c, after)["status"], "verified");
  EXPECT_EQ(verdict(c, tally.accepted_ids().back())["status"], "rejected");
}

// The game's own --submit through a database restart: the server answers
// 503 with Retry-After while the database is away, the game waits that long
// and sends again, and ends on the verdict; a game accepted before the
// outage is still there.
TEST(ScaleOut, SubmitFromTheGameSendsAgainUntilTheDatabaseIsBack) {
  if (game_path().empty()) GTEST_SKIP() << "zentharax is built without --submit";
  std::string db = shared_cluster().new_database();
  ServerProcess http(http_server(db));
  ServerProcess verifier(worker(db));
  httplib::Client c("127.0.0.1", http.port());
  auto before = submit(c, kept_games()[1].replay, "BEFORE");
  ASSERT_TRUE(before && before->status == 202);
  int64_t before_id = json::parse(before->body)["id"];
  // Verified before the outage: a verdict cut off by it would wait out its
  // lease, and the rank below would not be known.
  ASSERT_EQ(verdict(c, before_id)["status"], "verified");

  shared_cluster().stop();
  std::string command = "XDG_DATA_HOME=" + kept_games_home() + " " + game_path() +
                        " --submit 1 --name DURING --server http://127.0.0.1:" + std::to_string(http.port()) + " 2>&1";
  FILE* game_out = popen(command.c_str(), "r");
  ASSERT_NE(game_out, nullptr);
  // Each line as it comes; the database is started again at the first
  // answer saying it is away. The game's own bounds end the reading.
  std::vector<std::string> lines;
  char line[4096];
  bool restarted = false;
  while (std::fgets(line, sizeof line, game_out)) {
    lines.emplace_back(line);
    if (!restarted && lines.back().find("(HTTP 503)") != std::string::npos) {
      shared_cluster().start();
      restarted = true;
    }
  }
  int status = pclose(game_out);
  if (!restarted) shared_cluster().start();
  std::string said;
  for (const std::string& l : lines) said += l;
  ASSERT_TRUE(restarted) << said;
  EXPECT_EQ(status, 0) << said;
  EXPECT_NE(said.find("zentharax: the score server is not available (HTTP 503): the database is not available, try "
                      "again: "),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("; sending again in 1 s\n"), std::string::npos) << said;
  EXPECT_NE(said.find("verified: score " + std::to_string(kept_games()[0].score) + ", wave " +
                      std::to_string(kept_games()[0].wave) + ", rank 1 of 2 "),
            std::string::npos)
      << said;

  EXPECT_EQ(verdict(c, before_id)["status"], "verified");
  json scores = json::parse(c.Get("/api/scores")->body);
  EXPECT_EQ(scores["total"], 2) << scores.dump();
}

// A live game's lines posted to one server reach a watcher of another as
// they come, and so does its end: the servers hear each other through the
// database.
TEST(ScaleOut, ALiveGamesLinesPostedToOneServerReachTheWatchersOfAnother) {
  std::string db = shared_cluster().new_database();
  ServerProcess player_side(http_server(db));
  ServerProcess watcher_side(http_server(db));
  httplib::Client a("127.0.0.1", player_side.port());
  auto opened = a.Post("/api/live?name=ANNA", "", "text/plain");
  ASSERT_TRUE(opened && opened->status == 201);
  int64_t id = json::parse(opened->body)["id"];
  std::string key = json::parse(opened->body)["key"];
  const KeptGame& kept = kept_games()[0];
  std::vector<std::string> lines;
  std::istringstream in(kept.replay);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  size_t score_at = lines[0].find(" score=") + 7;
  lines[0].replace(score_at, lines[0].find(' ', score_at) - score_at, "0");
  auto post = [&](size_t from, size_t to, const std::string& more = "") {
    std::string body = key + "\n";
    for (size_t i = from; i < to; ++i) body += lines[i] + "\n";
    auto r =
        a.Post("/api/live/" + std::to_string(id) + "/lines?from=" + std::to_string(from) + more, body, "text/plain");
    return r ? r->status : 0;
  };
  size_t half = lines.size() / 2;
  ASSERT_EQ(post(0, half), 200);

  std::mutex mutex;
  std::condition_variable changed;
  std::string got;
  std::thread watcher([&] {
    httplib::Client b("127.0.0.1", watcher_side.port());
    b.set_read_timeout(30, 0);
    b.Get("/api/live/" + std::to_string(id) + "/stream", [&](const char* data, size_t size) {
      std::lock_guard lock(mutex);
      got.append(data, size);
      changed.notify_all();
      return got.find("event: end") == std::string::npos;
    });
  });
  auto seen = [&](const std::string& text) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 30s, [&] { return got.find(text) != std::string::npos; });
  };
  auto event = [&](size_t i) { return "id: " + std::to_string(i) + "\ndata: " + lines[i] + "\n\n"; };
  EXPECT_TRUE(seen(event(half - 1)));
  // Posted while it watches, and seen before anything else is posted.
  ASSERT_EQ(post(half, lines.size() - 1), 200);
  EXPECT_TRUE(seen(event(lines.size() - 2)));
  ASSERT_EQ(post(lines.size() - 1, lines.size(), "&score=" + std::to_string(kept.score)), 200);
  EXPECT_TRUE(seen("event: end\ndata: {\"reason\": \"finished\", \"game\": "));
  watcher.join();
  EXPECT_EQ(got.find("id: 0\n"), got.rfind("id: 0\n")) << "no line twice";
}

}  // namespace
