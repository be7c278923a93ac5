// What the server tests share: a PostgreSQL cluster of their own in a
// temporary directory (one per test binary), a database per test, kept
// games made by the simulator's bot, and forged copies of them.
#pragma once

#include <functional>
#include <string>
#include <vector>

// A temporary directory removed at exit.
std::string temporary_directory(const std::string& label);

class PostgresCluster {
 public:
  // initdb and pg_ctl start on a free port on 127.0.0.1; throws with the
  // tools' output if they fail.
  PostgresCluster();
  ~PostgresCluster();
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;

  // A new empty database's URL.
  std::string new_database();
  void stop();
  void start();
  int port() const { return port_; }

 private:
  std::string dir_;
  std::string bin_;
  void guard_against_a_crash();
  std::string as_user_;  // runuser prefix when the tests run as root
  int guard_pipe_ = -1;
  int port_ = 0;
  int databases_ = 0;
};

// The cluster shared by one test binary, started at first use.
PostgresCluster& shared_cluster();

// A fresh database of the named engine ("sqlite" or "postgresql").
std::string new_database_url(const std::string& engine);

struct KeptGame {
  std::string replay;
  int score = 0;
  int wave = 0;
};

// The games a simulator run in that home (its XDG_DATA_HOME) kept with
// --keep-scores and these options, best first.
std::vector<KeptGame> games_kept_by_sim(const std::string& home, const std::string& options);
// The games the bot's run kept, best first (three or more), made once.
const std::vector<KeptGame>& kept_games();
// The XDG_DATA_HOME of that run: its hall of fame holds those games.
const std::string& kept_games_home();

// The paths of the programs under test.
std::string verifier_path();
std::string server_path();
// zentharax itself, when it is built with --submit; else empty.
std::string game_path();

struct GameState;
struct Replay;

// The replay changed by edit (its entries, final fingerprints, start state),
// written back as the recorder writes a kept game.
std::string edited_replay(const std::string& replay, const std::function<void(Replay&, GameState&)>& edit);
std::string with_start_state(const std::string& replay, void (*edit)(GameState&));
// The first kept game that began after the title screen (its start state is
// a new game's), and one begun in play (its first pass starts it).
const KeptGame& game_begun_after_the_title();
const KeptGame& game_begun_in_play();

// Runs SQL statements straight on the database at url (either engine); the
// first value of the last row they give, if any.
std::string run_sql(const std::string& url, const std::string& sql);
