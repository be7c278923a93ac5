/*
 * Gives the server tests real databases and real recorded games to work on. A PostgreSQL cluster
 * is driven through its own command line tools, SQLite databases are files in temporary
 * directories, and the games come from a run of the simulator. The cluster and the bot's games are
 * function-local statics, made at first use and shared from then on. Forged replays are made by
 * parsing a kept game, unpacking its start state, editing both and writing the result again.
 */
#include "server_test_support.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "replay/replay_file.h"
#include "replay/state_bytes.h"
#include "state/game_state.h"

namespace fs = std::filesystem;

namespace {

// Standard error is joined to the output so that a failing tool's own words reach the exception.
// pclose gives a wait status, nonzero for a failing exit code as well as for a death by signal.
std::string run_command(const std::string& command) {
  std::string output;
  std::FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) throw std::runtime_error("cannot run " + command);
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, got);
  int status = pclose(p);
  if (status != 0) throw std::runtime_error(command + " failed:\n" + output);
  return output;
}

// Binding to port 0, which the zeroed address asks for, makes the kernel pick a port, and
// getsockname reads back which. The socket is closed before the return because PostgreSQL must
// bind that port itself.
int free_port() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
    if (s >= 0) close(s);
    throw std::runtime_error("no free port on 127.0.0.1");
  }
  int port = ntohs(a.sin_port);
  close(s);
  return port;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string temporary_directory(const std::string& label) {
  std::string pattern = (fs::temp_directory_path() / ("zx-server-" + label + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary directory");
  // Statics are destroyed in reverse order, so made has to stand before cleanup: the destructor
  // still finds the list filled. remove_all gets an error_code and so does not throw from there.
  static std::vector<std::string> made;
  static struct Cleanup {
    ~Cleanup() {
      std::error_code e;
      for (const std::string& d : made) fs::remove_all(d, e);
    }
  } cleanup;
  made.push_back(pattern);
  return pattern;
}

PostgresCluster::PostgresCluster() : dir_(temporary_directory("pg")), bin_(run_command("pg_config --bindir")) {
  bin_.erase(bin_.find_last_not_of("\n ") + 1);
  if (geteuid() == 0) {
    // PostgreSQL will not run as root: the cluster belongs to its own user.
    run_command("chown postgres " + dir_);
    as_user_ = "runuser -u postgres -- ";
  }
  // The guard builds its stop command from bin_ and as_user_, so both must be final here, and it
  // comes before initdb so that a crash during setup is covered too.
  guard_against_a_crash();
  run_command(as_user_ + bin_ + "/initdb -D " + dir_ + "/data -A trust -U zx --no-sync");
  port_ = free_port();
  start();
}

// A process of its own that stops the cluster and removes its directory
// once this one is gone, however it ends: a test binary that crashes (a
// sanitizer's report aborts it) leaves no PostgreSQL running.
void PostgresCluster::guard_against_a_crash() {
  // O_CLOEXEC keeps the write end out of the programs this process runs. PostgreSQL outlives the
  // command that starts it, and with a copy of that end it would keep the guard's read from
  // ending.
  int alive[2];
  if (pipe2(alive, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  std::string stop =
      as_user_ + bin_ + "/pg_ctl -D " + dir_ + "/data -m immediate -w stop >/dev/null 2>&1; rm -rf " + dir_;
  pid_t guard = fork();
  if (guard == 0) {
    // With its own copy of the write end open, the child would wait for itself and read would
    // never return 0.
    close(alive[1]);
    setsid();  // apart from the test's process group and its signals
    char c = 0;
    while (read(alive[0], &c, 1) > 0) {
    }
    execl("/bin/sh", "sh", "-c", stop.c_str(), static_cast<char*>(nullptr));
    // _exit skips the static destructors copied by fork, which would remove the parent's
    // directories.
    _exit(127);
  }
  close(alive[0]);
  // Held open, never written: its end is this process's end.
  guard_pipe_ = alive[1];
}

// pg_ctl fails when a test has already stopped the cluster, and an exception must not leave a
// destructor.
PostgresCluster::~PostgresCluster() {
  try {
    stop();
  } catch (const std::exception&) {
  }
}

// -w waits until the server is ready, for at most 30 seconds. Port and data directory stay the
// same, so URLs given out before a stop work again after the next start.
void PostgresCluster::start() {
  run_command(as_user_ + bin_ + "/pg_ctl -D " + dir_ + "/data -l " + dir_ + "/log -w -t 30 -o \"-k " + dir_ +
              " -c listen_addresses=127.0.0.1 -p " + std::to_string(port_) +
              " -c fsync=off -c max_connections=300\" start");
}

void PostgresCluster::stop() { run_command(as_user_ + bin_ + "/pg_ctl -D " + dir_ + "/data -w -m fast stop"); }

std::string PostgresCluster::new_database() {
  std::string base = "postgresql://zx@127.0.0.1:" + std::to_string(port_);
  // Appended, not put in front: GCC 12 warns, wrongly, of a short literal
  // put before a string in an optimized build.
  std::string name = "t";
  name += std::to_string(++databases_);
  PGconn* c = PQconnectdb((base + "/postgres").c_str());
  PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
  bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  std::string why = PQerrorMessage(c);
  PQclear(r);
  PQfinish(c);
  if (!ok) throw std::runtime_error("CREATE DATABASE failed: " + why);
  return base + "/" + name;
}

PostgresCluster& shared_cluster() {
  // The constructor calls temporary_directory, so the cleanup there is complete before this object
  // is and is destroyed after it: the cluster stops before its directory is removed.
  static PostgresCluster cluster;
  return cluster;
}

std::string new_database_url(const std::string& engine) {
  if (engine == "postgresql") return shared_cluster().new_database();
  return "sqlite:" + temporary_directory("sqlite") + "/scores.db";
}

const std::string& kept_games_home() {
  static const std::string home = temporary_directory("bot");
  return home;
}

std::vector<KeptGame> games_kept_by_sim(const std::string& home, const std::string& options) {
  run_command("cd " + home + " && XDG_DATA_HOME=" + home + " " ZX_SIM_PATH " --keep-scores " + options);
  std::vector<KeptGame> kept;
  std::ifstream table(home + "/zentharax/scores.txt");
  std::string word;
  // entry SCORE WAVE DATE SECONDS FILE
  while (table >> word) {
    if (word != "entry") continue;
    KeptGame g;
    std::string date, seconds, file;
    table >> g.score >> g.wave >> date >> seconds >> file;
    g.replay = read_file(home + "/zentharax/" + file);
    kept.push_back(g);
  }
  return kept;
}

const std::vector<KeptGame>& kept_games() {
  static const std::vector<KeptGame> games = [] {
    std::vector<KeptGame> kept = games_kept_by_sim(kept_games_home(), "--bot --passes 20000");
    if (kept.size() < 3) throw std::runtime_error("the bot kept fewer than three games");
    return kept;
  }();
  return games;
}

std::string verifier_path() { return ZX_VERIFY_PATH; }
std::string server_path() { return ZX_SERVER_PATH; }
#ifdef ZX_GAME_PATH
std::string game_path() { return ZX_GAME_PATH; }
#else
std::string game_path() { return ""; }
#endif

std::string edited_replay(const std::string& replay, const std::function<void(Replay&, GameState&)>& edit) {
  Replay r;
  if (auto error = parse_replay(replay, r)) throw std::runtime_error("a kept game that does not parse: " + error->what);
  auto state = std::make_unique<GameState>();
  state_from_bytes(r.start_state, *state);
  // The state is packed again after the edit, so a change made to r.start_state itself would be
  // overwritten; edits to it go through the second argument.
  edit(r, *state);
  r.start_state = state_bytes(*state);
  return written_game_replay(r);
}

std::string with_start_state(const std::string& replay, void (*edit)(GameState&)) {
  return edited_replay(replay, [edit](Replay&, GameState& g) { edit(g); });
}

namespace {

int start_lives(const KeptGame& g) {
  Replay r;
  parse_replay(g.replay, r);
  auto state = std::make_unique<GameState>();
  state_from_bytes(r.start_state, *state);
  return state->lives;
}

const KeptGame& first_kept(bool after_title) {
  for (const KeptGame& g : kept_games()) {
    // A game begun after the title has new_game's three ships already; one
    // begun in play starts from the game over before it.
    if ((start_lives(g) > 0) == after_title) return g;
  }
  throw std::runtime_error("the bot kept no such game");
}

}  // namespace

const KeptGame& game_begun_after_the_title() { return first_kept(true); }
const KeptGame& game_begun_in_play() { return first_kept(false); }

std::string run_sql(const std::string& url, const std::string& sql) {
  std::string last;
  if (url.starts_with("sqlite:")) {
    sqlite3* db = nullptr;
    sqlite3_open(url.substr(7).c_str(), &db);
    // The server under test writes too (a worker's claims): wait our turn.
    sqlite3_busy_timeout(db, 10000);
    char* message = nullptr;
    auto keep = [](void* into, int columns, char** values, char**) {
      // Called for each row, so later rows overwrite earlier ones; a NULL leaves the value before
      // it.
      if (columns > 0 && values[0]) *static_cast<std::string*>(into) = values[0];
      return 0;
    };
    int rc = sqlite3_exec(db, sql.c_str(), keep, &last, &message);
    std::string why = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("sqlite: " + why);
    return last;
  }
  PGconn* c = PQconnectdb(url.c_str());
  PGresult* r = PQexec(c, sql.c_str());
  bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
  // Given several statements, PQexec returns the result of the last one alone.
  if (ok && PQntuples(r) > 0 && PQnfields(r) > 0) last = PQgetvalue(r, PQntuples(r) - 1, 0);
  std::string why = PQerrorMessage(c);
  PQclear(r);
  PQfinish(c);
  if (!ok) throw std::runtime_error("postgresql: " + why);
  return last;
}
