#include "schema.h"

#include <string_view>
#include <utility>

#include "storage.h"

namespace {

// Both engines number the games verified before numbers were kept in the
// order of their ids, and find verdicts by number alike.
constexpr const char* kNumberTheVerified =
    "UPDATE games SET verified_seq = r.n FROM (SELECT id, row_number() OVER (ORDER BY id) AS n FROM games"
    " WHERE status = 'verified') AS r WHERE games.id = r.id";
constexpr const char* kVerifiedByNumber =
    "CREATE INDEX games_verified_seq ON games (verified_seq) WHERE verified_seq > 0";

// The queue in turns, and each address's games waiting in it.
constexpr const char* kQueueInTurns = "CREATE INDEX games_turn ON games (status, turn, id)";
constexpr const char* kQueueByAddress = "CREATE INDEX games_address ON games (address, status, turn)";

// A daily challenge's game is on its day's board too: each day's board is
// its own range of one index. The day's secret is one row that every server
// on the database reads.
constexpr const char* kGamesOfTheDay = "ALTER TABLE games ADD COLUMN day INTEGER";
constexpr const char* kDailyBoard =
    "CREATE INDEX games_day ON games (day, status, score DESC, submitted_ms, id) WHERE day IS NOT NULL";
constexpr const char* kDailySecret =
    "CREATE TABLE daily_secret (id INTEGER PRIMARY KEY CHECK (id = 1), secret TEXT NOT NULL)";

// PostgreSQL: the count raised before the verdict is written, and its new
// value is the verdict's number.
constexpr const char* kCountAndNumber =
    "CREATE OR REPLACE FUNCTION count_verified() RETURNS trigger LANGUAGE plpgsql AS $$"
    " BEGIN UPDATE totals SET verified = verified + 1 RETURNING verified INTO NEW.verified_seq; RETURN NEW; END $$";
constexpr const char* kCountAndNumberEachVerdict =
    "CREATE TRIGGER count_verified BEFORE UPDATE OF status ON games FOR EACH ROW"
    " WHEN (new.status = 'verified' AND old.status <> 'verified') EXECUTE FUNCTION count_verified()";

// PostgreSQL: each verdict announced to every server on the database by
// the database itself, whichever writer gives it (a server of an older
// version too, in the middle of an upgrade), once it commits.
std::string count_number_and_announce() {
  return std::string(
             "CREATE OR REPLACE FUNCTION count_verified() RETURNS trigger LANGUAGE plpgsql AS $$"
             " BEGIN UPDATE totals SET verified = verified + 1 RETURNING verified INTO NEW.verified_seq;"
             " PERFORM pg_notify('") +
         kVerdictChannel + "', NEW.verified_seq::text); RETURN NEW; END $$";
}

// Live games: each one's lines kept as they come, one row per batch posted
// (its first line's index and count), so a game of hours is a few thousand
// rows, not a hundred thousand. The key is kept only as its SHA-256. ended
// is '' while the game is in play, else why it ended; game is the board's
// id of the game it became. ID, INT and BYTES stand for the engine's words
// for an id the database makes, a 64-bit integer and bytes.
std::vector<std::string> live_games_step(const std::string& id, const std::string& integer, const std::string& bytes) {
  std::vector<std::string> step = {
      "CREATE TABLE live_games (id ID PRIMARY KEY, name TEXT NOT NULL, key_hash TEXT NOT NULL,"
      " address TEXT NOT NULL, day INTEGER, started_ms INT NOT NULL, last_ms INT NOT NULL,"
      " lines INT NOT NULL DEFAULT 0, bytes INT NOT NULL DEFAULT 0, polls INTEGER NOT NULL DEFAULT 0,"
      " complete INTEGER NOT NULL DEFAULT 0, ended TEXT NOT NULL DEFAULT '', game INT NOT NULL DEFAULT 0)",
      "CREATE INDEX live_games_in_play ON live_games (id) WHERE ended = ''",
      "CREATE INDEX live_games_address ON live_games (address) WHERE ended = ''",
      "CREATE TABLE live_lines (live_id INT NOT NULL REFERENCES live_games (id), first INT NOT NULL,"
      " count INTEGER NOT NULL, text BYTES NOT NULL, PRIMARY KEY (live_id, first))"};
  for (std::string& sql : step) {
    for (auto [word, spelled] : {std::pair{std::string_view(" ID "), id}, {" INT ", integer}, {" BYTES ", bytes}}) {
      for (size_t at = sql.find(word); at != std::string::npos; at = sql.find(word, at + 1)) {
        sql.replace(at + 1, word.size() - 2, spelled);
      }
    }
  }
  return step;
}

}  // namespace

// Version 1: the games, queue and ranking in one table. A game is queued
// until a verifier's verdict; its lease keeps it from a second worker until
// the lease runs out, and the token tells one claim of it from the next.
const std::vector<Migration>& sqlite_migrations() {
  static const std::vector<Migration> steps = {
      {1,
       {"CREATE TABLE games ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " content_hash TEXT NOT NULL UNIQUE,"
        " name TEXT NOT NULL,"
        " replay BLOB NOT NULL,"
        " status TEXT NOT NULL DEFAULT 'queued',"
        " reason TEXT NOT NULL DEFAULT '',"
        " score INTEGER NOT NULL DEFAULT 0,"
        " wave INTEGER NOT NULL DEFAULT 0,"
        " play_seconds REAL NOT NULL DEFAULT 0,"
        " submitted_ms INTEGER NOT NULL,"
        " lease_until_ms INTEGER NOT NULL DEFAULT 0,"
        " lease_token INTEGER NOT NULL DEFAULT 0)",
        "CREATE INDEX games_queue ON games (status, id)",
        "CREATE INDEX games_rank ON games (status, score DESC, submitted_ms, id)"}},
      // Version 2: the count of verified games kept beside them, so a page
      // of the table does not count 100,000 rows each time.
      {2,
       {"CREATE TABLE totals (verified INTEGER NOT NULL)",
        "INSERT INTO totals (verified) SELECT count(*) FROM games WHERE status = 'verified'",
        "CREATE TRIGGER count_verified AFTER UPDATE OF status ON games"
        " WHEN new.status = 'verified' AND old.status <> 'verified'"
        " BEGIN UPDATE totals SET verified = verified + 1; END"}},
      // Version 3: each verdict numbered in the order it was committed, so
      // a server learns the board's new games by asking for those past the
      // last number it holds.
      {3,
       {"ALTER TABLE games ADD COLUMN verified_seq INTEGER NOT NULL DEFAULT 0", kNumberTheVerified, kVerifiedByNumber}},
      // Version 4: the queue bounded per address and taken in turns.
      {4,
       {"ALTER TABLE games ADD COLUMN address TEXT NOT NULL DEFAULT ''",
        "ALTER TABLE games ADD COLUMN turn INTEGER NOT NULL DEFAULT 0", kQueueInTurns, kQueueByAddress,
        "DROP INDEX games_queue"}},
      // Version 5: the daily challenge's boards and secret.
      {5, {kGamesOfTheDay, kDailyBoard, kDailySecret}},
      // Version 6: live games and their lines.
      {6, live_games_step("INTEGER", "INTEGER", "BLOB")},
      // Version 7: nothing on SQLite, where only the writer's own process
      // hears of its verdicts.
      {7, {}},
  };
  return steps;
}

const std::vector<Migration>& postgres_migrations() {
  static const std::vector<Migration> steps = {
      {1,
       {"CREATE TABLE games ("
        " id BIGSERIAL PRIMARY KEY,"
        " content_hash TEXT NOT NULL UNIQUE,"
        " name TEXT NOT NULL,"
        " replay BYTEA NOT NULL,"
        " status TEXT NOT NULL DEFAULT 'queued',"
        " reason TEXT NOT NULL DEFAULT '',"
        " score INTEGER NOT NULL DEFAULT 0,"
        " wave INTEGER NOT NULL DEFAULT 0,"
        " play_seconds DOUBLE PRECISION NOT NULL DEFAULT 0,"
        " submitted_ms BIGINT NOT NULL,"
        " lease_until_ms BIGINT NOT NULL DEFAULT 0,"
        " lease_token BIGINT NOT NULL DEFAULT 0)",
        "CREATE INDEX games_queue ON games (status, id)",
        "CREATE INDEX games_rank ON games (status, score DESC, submitted_ms, id)"}},
      {2,
       {"CREATE TABLE totals (verified BIGINT NOT NULL)",
        "INSERT INTO totals (verified) SELECT count(*) FROM games WHERE status = 'verified'",
        "CREATE FUNCTION count_verified() RETURNS trigger LANGUAGE plpgsql AS $$"
        " BEGIN UPDATE totals SET verified = verified + 1; RETURN NULL; END $$",
        "CREATE TRIGGER count_verified AFTER UPDATE OF status ON games FOR EACH ROW"
        " WHEN (new.status = 'verified' AND old.status <> 'verified') EXECUTE FUNCTION count_verified()"}},
      // The count's row is held by each verdict until it commits, so the
      // numbers come in commit order with no gaps.
      {3,
       {"ALTER TABLE games ADD COLUMN verified_seq BIGINT NOT NULL DEFAULT 0", kNumberTheVerified, kVerifiedByNumber,
        "DROP TRIGGER count_verified ON games", kCountAndNumber, kCountAndNumberEachVerdict}},
      {4,
       {"ALTER TABLE games ADD COLUMN address TEXT NOT NULL DEFAULT ''",
        "ALTER TABLE games ADD COLUMN turn BIGINT NOT NULL DEFAULT 0", kQueueInTurns, kQueueByAddress,
        "DROP INDEX games_queue"}},
      {5, {kGamesOfTheDay, kDailyBoard, kDailySecret}},
      {6, live_games_step("BIGSERIAL", "BIGINT", "BYTEA")},
      {7, {count_number_and_announce()}},
  };
  return steps;
}

int latest_schema_version() { return sqlite_migrations().back().version; }
