/*
 * Keeps the games, the live games and the daily secret in one SQLite file. A call takes a
 * connection from the pool, runs statements which that connection compiles once and keeps, and
 * gives it back when its local variables go. Steps that must hold together share a Transaction,
 * which takes the write lock at its start, or are put into a single statement. News of a verdict
 * or a live game goes out through heard_ once the write is committed. The schema is brought up to
 * date on the first connection before the others are opened.
 */
#include "sqlite_storage.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <unordered_map>

#include "connection_pool.h"
#include "heard_in_process.h"
#include "schema.h"

namespace {

// The wall clock, not a steady one: these times are stored in the file and compared after a
// restart and by other processes.
int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// One SQLite handle and its compiled statements. It is opened without SQLite's own mutex, so one
// thread at a time may use it; the pool lends it out for that.
class Connection {
 public:
  explicit Connection(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      // SQLite mostly gives a handle even when opening fails, to carry the message, and it has to
      // be closed too. Where there was no memory for one, db_ is null and closing it does nothing.
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StorageError(path + ": " + why);
    }
    sqlite3_busy_timeout(db_, 10000);
    // With a write-ahead log, readers go on while another connection writes.
    exec("PRAGMA journal_mode=WAL");
    // Every accepted game is on disk before the client hears of it.
    exec("PRAGMA synchronous=FULL");
    // A small cache a connection (1 MB, not 2): the system's page cache
    // holds the file for all of them, and a server has many connections.
    exec("PRAGMA cache_size=-1024");
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    // The statements must be finalized first: sqlite3_close refuses a handle that still has any,
    // and as a member prepared_ would otherwise go after this body.
    prepared_.clear();
    sqlite3_close(db_);
  }

  void exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      // Copied before the message is freed; sqlite3_free accepts null.
      std::string why = message ? message : sqlite3_errmsg(db_);
      sqlite3_free(message);
      throw StorageError("sqlite: " + why);
    }
  }

  // One of the connection's prepared statements, its parameters bound by
  // position; reset when done with, so no read stays open on an old
  // snapshot.
  class Statement {
   public:
    // The statement belongs to prepared_, not to this object. Two Statements of the same SQL on
    // one connection would step the same sqlite3_stmt, so the first must be gone before the second
    // is prepared.
    Statement(sqlite3* db, sqlite3_stmt* s) : db_(db), s_(s) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() {
      // The result is ignored: it would repeat the failure that step() has already thrown.
      sqlite3_reset(s_);
      // Bindings outlast a reset. Cleared, a parameter left unbound next time is NULL, so a game
      // without a day does not get the day of the game before it.
      sqlite3_clear_bindings(s_);
    }
    // Parameters are counted from 1, the columns read further down from 0.
    Statement& bind(int i, int64_t v) {
      sqlite3_bind_int64(s_, i, v);
      return *this;
    }
    Statement& bind(int i, double v) {
      sqlite3_bind_double(s_, i, v);
      return *this;
    }
    Statement& bind(int i, const std::string& v) {
      // SQLITE_TRANSIENT makes SQLite copy the bytes now, so v may be a temporary, as the status
      // name in finish() is.
      sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
      return *this;
    }
    Statement& bind_blob(int i, const std::string& v) {
      sqlite3_bind_blob(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
      return *this;
    }
    // Steps to the end, so that the statement's work is done (and, outside a
    // transaction, committed) or its failure thrown: a row handed back by
    // RETURNING comes before the commit, which may yet fail.
    void run_to_end() {
      while (step()) {
      }
    }
    // A row to read, or false at the end.
    bool step() {
      int rc = sqlite3_step(s_);
      if (rc == SQLITE_ROW) return true;
      // Anything but a row or the end is a failure, including a lock not freed within the busy
      // timeout.
      if (rc != SQLITE_DONE) throw StorageError(std::string("sqlite: ") + sqlite3_errmsg(db_));
      return false;
    }
    int64_t integer(int column) { return sqlite3_column_int64(s_, column); }
    // Needed where NULL and 0 differ, as for a day: integer() gives 0 for both.
    bool is_null(int column) { return sqlite3_column_type(s_, column) == SQLITE_NULL; }
    double real(int column) { return sqlite3_column_double(s_, column); }
    // Reads text and blobs alike. The bytes are copied because SQLite's pointer ends with the next
    // step or reset; NULL and an empty blob both give a null pointer and so an empty string.
    std::string text(int column) {
      const void* data = sqlite3_column_blob(s_, column);
      int size = sqlite3_column_bytes(s_, column);
      return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
    }

   private:
    sqlite3* db_;
    sqlite3_stmt* s_;
  };

  // Each statement is compiled once per connection: compiling it took most
  // of a board request's time, under SQLite's global locks.
  Statement prepare(const std::string& sql) {
    // The whole SQL text is the key and entries stay until the connection closes, so values belong
    // in parameters: written into the text, they would add a statement for each new value.
    auto [at, added] = prepared_.try_emplace(sql, nullptr);
    if (added) {
      sqlite3_stmt* s = nullptr;
      if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
        // Otherwise the next call with this text would find the entry and use its null statement.
        prepared_.erase(at);
        throw StorageError(std::string("sqlite: ") + sqlite3_errmsg(db_));
      }
      at->second.reset(s);
    }
    return Statement(db_, at->second.get());
  }
  // Counts the rows of this connection's last INSERT, UPDATE or DELETE, so it must be asked before
  // the connection goes back to the pool.
  int64_t changes() { return sqlite3_changes64(db_); }

 private:
  struct Finalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
  };
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<sqlite3_stmt, Finalize>> prepared_;
};

// A new game's turn in the queue, from its address ?2: after the games that
// address has waiting, but never before the turn the queue is at.
constexpr const char* kNextTurn =
    "max(coalesce((SELECT min(turn) FROM games WHERE status = 'queued'), 0),"
    " coalesce((SELECT max(turn) + 1 FROM games WHERE status = 'queued' AND address = ?2), 0))";

// A write transaction on one connection, rolled back unless committed.
class Transaction {
 public:
  // IMMEDIATE takes the write lock before anything is read. With a plain BEGIN another connection
  // could write between this one's read and its first write, which would then fail.
  explicit Transaction(Connection& c) : c_(c) { c_.exec("BEGIN IMMEDIATE"); }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() {
    if (committed_) return;
    try {
      c_.exec("ROLLBACK");
    } catch (const StorageError&) {
      // The connection ended the transaction itself (a failed commit does).
    }
  }
  void commit() {
    // If this throws, committed_ stays false and the destructor tries the rollback.
    c_.exec("COMMIT");
    committed_ = true;
  }

 private:
  Connection& c_;
  bool committed_ = false;
};

// Expects eight columns from this one on, in the order games() selects them. They are read by
// position, so a query with another order would fill the wrong fields without an error.
GameRecord read_game(Connection::Statement& s, int from) {
  GameRecord g;
  g.id = s.integer(from);
  g.name = s.text(from + 1);
  g.status = status_from_name(s.text(from + 2));
  g.reason = s.text(from + 3);
  g.score = static_cast<int32_t>(s.integer(from + 4));
  g.wave = static_cast<int32_t>(s.integer(from + 5));
  g.play_seconds = s.real(from + 6);
  g.submitted = utc_date(s.integer(from + 7));
  return g;
}

// Expects kLiveGameColumns as columns 0 to 9; append_live puts key_hash behind them as column 10.
LiveGame read_live_game(Connection::Statement& s) {
  LiveGame g;
  g.id = s.integer(0);
  g.name = s.text(1);
  // A NULL day stays empty, where integer() would have made it 0.
  if (!s.is_null(2)) g.day = static_cast<int32_t>(s.integer(2));
  g.started_ms = s.integer(3);
  g.lines = s.integer(4);
  g.bytes = s.integer(5);
  g.polls = static_cast<int32_t>(s.integer(6));
  g.complete = s.integer(7) != 0;
  g.ended = live_end_from_name(s.text(8));
  g.game = s.integer(9);
  return g;
}

// In its methods the connection is declared before the transaction and statements that use it, so
// these are rolled back or reset before the connection returns to the pool.
class SqliteStorage : public Storage {
 public:
  SqliteStorage(const std::string& path, int connections) {
    auto first = std::make_unique<Connection>(path);
    // Done before the other connections are opened; if it throws, nothing has been pooled. One
    // connection is made even when fewer are asked for.
    migrate(*first);
    pool_.add(std::move(first));
    for (int i = 1; i < connections; ++i) pool_.add(std::make_unique<Connection>(path));
  }

  // A replay already known by its hash gives back the id it has; a new one is measured against the
  // bounds and queued. Counting and inserting share one transaction, so no other writer can slip a
  // game in between and push the queue over its bounds.
  Submitted submit(const NewGame& g, const QueueBounds& bounds) override {
    auto c = pool_.take();
    Transaction t(*c);
    auto existing = c->prepare("SELECT id, status FROM games WHERE content_hash = ?1");
    existing.bind(1, g.content_hash);
    if (existing.step()) {
      // Read out before run_to_end(), which steps past the row and its columns.
      Submitted known{existing.integer(0), true};
      bool failed = existing.text(1) == status_name(GameStatus::error);
      existing.run_to_end();
      if (failed) {
        // A game whose check ended in an error is queued again when sent again. The address is
        // written anew because finish() cleared it, and a lease of 0 lets claim() take the game at
        // once.
        auto again =
            c->prepare("UPDATE games SET status = 'queued', reason = '', lease_until_ms = 0, address = ?2, turn = " +
                       std::string(kNextTurn) + " WHERE id = ?1");
        again.bind(1, known.id).bind(2, g.address).run_to_end();
      }
      t.commit();
      return known;
    }
    auto waiting = c->prepare(
        "SELECT (SELECT count(*) FROM games WHERE status = 'queued' AND address = ?1),"
        " (SELECT count(*) FROM games WHERE status = 'queued')");
    waiting.bind(1, g.address);
    if (!waiting.step()) throw StorageError("sqlite: no count of the queue");
    // A refusal returns without a commit, so the transaction is rolled back. With a bound of 3,
    // three waiting games refuse the fourth. The address is judged first, so a sender over both
    // bounds hears of its own.
    if (waiting.integer(0) >= bounds.per_address) return {0, false, Submitted::Full::address};
    if (waiting.integer(1) >= bounds.total) return {0, false, Submitted::Full::queue};
    waiting.run_to_end();
    // As an example of kNextTurn, let address A have turns 3, 4 and 5 waiting and B turn 3. A's
    // next game gets max(3, 6) = 6, while a first game from C gets max(3, 0) = 3 and so comes
    // before A's second.
    auto insert = c->prepare(
        "INSERT INTO games (content_hash, name, replay, submitted_ms, address, turn, day) VALUES (?3, ?4, ?5, ?6, "
        "?2, " +
        std::string(kNextTurn) + ", ?7) RETURNING id");
    // Parameter 1 is not used here: the numbers start at 2 because kNextTurn expects the address
    // as ?2 in both statements that include it.
    insert.bind(2, g.address).bind(3, g.content_hash).bind(4, g.name).bind_blob(5, g.replay).bind(6, now_ms());
    // Left unbound, ?7 is NULL: a game for no day.
    if (g.day) insert.bind(7, int64_t{*g.day});
    if (!insert.step()) throw StorageError("sqlite: a game inserted gave no id");
    Submitted added{insert.integer(0), false};
    insert.run_to_end();
    t.commit();
    return added;
  }

  // Given whatever the game's status, so a queued or failed one has its replay too.
  std::optional<std::string> replay(int64_t id) override {
    auto c = pool_.take();
    auto s = c->prepare("SELECT replay FROM games WHERE id = ?1");
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return s.text(0);
  }

  int64_t verified_total() override {
    auto c = pool_.take();
    return verified_count(*c);
  }

  // One UPDATE both picks and leases the game, so two workers cannot get the same one. The lowest
  // turn goes first, then the lowest id. A worker that dies needs no cleaning up after: its lease
  // runs out and the game can be claimed again, with a higher token.
  std::optional<Job> claim(int64_t lease_ms) override {
    auto c = pool_.take();
    int64_t now = now_ms();
    auto s = c->prepare(
        "UPDATE games SET lease_until_ms = ?1, lease_token = lease_token + 1 WHERE id = ("
        " SELECT id FROM games WHERE status = 'queued' AND lease_until_ms < ?2 ORDER BY turn, id LIMIT 1)"
        " RETURNING id, lease_token, replay");
    // Claimed at 1000 with a lease of 60000, a game is held until 61000 and free again from 61001.
    s.bind(1, now + lease_ms).bind(2, now);
    if (!s.step()) return std::nullopt;
    Job job{s.integer(0), s.integer(1), s.text(2)};
    // The lease is committed before the job is handed out.
    s.run_to_end();
    return job;
  }

  // Takes a verdict from the latest claim alone. If a worker holding token 4 overruns its lease
  // and the game is claimed again with token 5, the late verdict matches no row and gives false. A
  // verified game gets the number after the total so far, any other 0. The address is cleared, as
  // it serves only while the game waits.
  bool finish(const Job& job, const VerifiedResult& r) override {
    auto c = pool_.take();
    auto s = c->prepare(
        "UPDATE games SET status = ?1, reason = ?2, score = ?3, wave = ?4, play_seconds = ?5, lease_until_ms = 0,"
        " address = '',"
        " verified_seq = CASE WHEN ?1 = 'verified' THEN (SELECT verified FROM totals) + 1 ELSE 0 END"
        " WHERE id = ?6 AND lease_token = ?7 AND status = 'queued' RETURNING verified_seq");
    s.bind(1, std::string(status_name(status_of(r))))
        .bind(2, r.reason)
        .bind(3, int64_t{r.score})
        .bind(4, int64_t{r.wave})
        .bind(5, r.play_seconds)
        .bind(6, job.id)
        .bind(7, job.token);
    if (!s.step()) return false;
    int64_t number = s.integer(0);
    s.run_to_end();
    // A number above 0 means verified, so other verdicts are not told.
    if (number > 0) heard_.say(kVerdictChannel, std::to_string(number));
    return true;
  }

  int schema_version() override {
    auto c = pool_.take();
    return version_of(*c);
  }

  // The first secret stored stays. A later one meets the conflict and is dropped, and the stored
  // one is read back, so servers on the same file agree whichever came first.
  std::string daily_secret(const std::string& made) override {
    auto c = pool_.take();
    c->prepare("INSERT INTO daily_secret (id, secret) VALUES (1, ?1) ON CONFLICT (id) DO NOTHING")
        .bind(1, made)
        .run_to_end();
    auto s = c->prepare("SELECT secret FROM daily_secret WHERE id = 1");
    if (!s.step()) throw StorageError("sqlite: the daily secret is missing");
    return s.text(0);
  }

  // Ranks follow from the place on the board: with offset 20 the first entry read is 20 + 1 + 0 =
  // 21, the next 22. The total counts the whole day's board, not this page.
  ScorePage daily_best_of_names(int32_t day, int64_t limit, int64_t offset) override {
    auto c = pool_.take();
    ScorePage page;
    auto s = c->prepare(daily_best_sql("?"));
    s.bind(1, int64_t{day}).bind(2, limit).bind(3, offset);
    while (s.step()) page.entries.push_back({offset + 1 + static_cast<int64_t>(page.entries.size()), read_game(s, 0)});
    auto count = c->prepare(daily_names_sql("?"));
    count.bind(1, int64_t{day});
    if (!count.step()) throw StorageError("sqlite: no count of the day's board");
    page.total = count.integer(0);
    return page;
  }

  void listen(Heard heard) override { heard_.listen(std::move(heard)); }

  // Gives 0, and stores nothing, when the address already has per_address games in play. The count
  // and the insert share a transaction, so two openings at once cannot both take the last place.
  int64_t open_live(const NewLiveGame& g, int64_t per_address) override {
    auto c = pool_.take();
    Transaction t(*c);
    auto open = c->prepare("SELECT count(*) FROM live_games WHERE address = ?1 AND ended = ''");
    open.bind(1, g.address);
    if (!open.step()) throw StorageError("sqlite: no count of the live games");
    if (open.integer(0) >= per_address) return 0;
    open.run_to_end();
    auto insert = c->prepare(
        "INSERT INTO live_games (name, key_hash, address, day, started_ms, last_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?5)"
        " RETURNING id");
    // ?5 fills both started_ms and last_ms, so a game that sends no lines is idle from its
    // opening.
    insert.bind(1, g.name).bind(2, g.key_hash).bind(3, g.address).bind(5, now_ms());
    if (g.day) insert.bind(4, int64_t{*g.day});
    if (!insert.step()) throw StorageError("sqlite: a live game inserted gave no id");
    int64_t id = insert.integer(0);
    insert.run_to_end();
    t.commit();
    return id;
  }

  // live_batch decides from the stored game, the key and the position what is to be added. The
  // lines and the game's new counters are then written in one transaction, so neither is stored
  // without the other.
  LiveAppended append_live(int64_t id, const std::string& key_hash, int64_t from, const std::vector<LiveLine>& lines,
                           int64_t max_bytes) override {
    LiveAppended done;
    {
      auto c = pool_.take();
      Transaction t(*c);
      auto kept = c->prepare(std::string("SELECT ") + kLiveGameColumns + ", key_hash FROM live_games WHERE id = ?1");
      kept.bind(1, id);
      if (!kept.step()) return {LiveAppended::Outcome::unknown};
      LiveGame game = read_live_game(kept);
      LiveBatch batch = live_batch(game, same_key_hash(key_hash, kept.text(10)), from, lines, max_bytes);
      kept.run_to_end();
      done = {batch.outcome, batch.after, batch.count};
      // With nothing to add, the outcome is returned and last_ms stays as it was: such a call does
      // not keep a game from being abandoned.
      if (batch.count == 0) return done;
      // One call's lines make one row. With 100 lines kept and 5 added, first is 100 and count is
      // 5.
      c->prepare("INSERT INTO live_lines (live_id, first, count, text) VALUES (?1, ?2, ?3, ?4)")
          .bind(1, id)
          .bind(2, game.lines)
          .bind(3, batch.count)
          .bind_blob(4, batch.text)
          .run_to_end();
      c->prepare("UPDATE live_games SET lines = ?2, bytes = ?3, polls = ?4, complete = ?5, last_ms = ?6 WHERE id = ?1")
          .bind(1, id)
          .bind(2, batch.after.lines)
          .bind(3, batch.after.bytes)
          .bind(4, int64_t{batch.after.polls})
          .bind(5, int64_t{batch.after.complete})
          .bind(6, now_ms())
          .run_to_end();
      t.commit();
    }
    // Said after the block has committed and given its connection back. For game 12 now at 105
    // lines the payload is "12 105".
    heard_.say(kLiveChannel, std::to_string(id) + " " + std::to_string(done.game.lines));
    return done;
  }

  std::optional<LiveGame> live_game(int64_t id) override {
    auto c = pool_.take();
    auto s = c->prepare(std::string("SELECT ") + kLiveGameColumns + " FROM live_games WHERE id = ?1");
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return read_live_game(s);
  }

  // A row can hold several lines and from may fall inside one, so split_live_lines is given from
  // as well as the row.
  std::vector<std::string> live_lines(int64_t id, int64_t from) override {
    auto c = pool_.take();
    auto s = c->prepare(live_lines_sql("?"));
    s.bind(1, id).bind(2, from);
    std::vector<std::string> lines;
    while (s.step()) split_live_lines(s.integer(0), s.text(1), from, lines);
    return lines;
  }

  // An empty ended marks a game in play. The newest come first.
  std::vector<LiveGame> live_games_in_play(int64_t most) override {
    auto c = pool_.take();
    auto s = c->prepare(std::string("SELECT ") + kLiveGameColumns +
                        " FROM live_games WHERE ended = '' ORDER BY id DESC LIMIT ?1");
    s.bind(1, most);
    std::vector<LiveGame> games;
    while (s.step()) games.push_back(read_live_game(s));
    return games;
  }

  // The first end counts: a game already ended does not match, so its reason and its game stay,
  // and of several callers just one gets true and tells the news.
  bool end_live(int64_t id, LiveEnd why, int64_t game) override {
    bool ended = false;
    {
      auto c = pool_.take();
      c->prepare("UPDATE live_games SET ended = ?2, game = ?3 WHERE id = ?1 AND ended = ''")
          .bind(1, id)
          .bind(2, std::string(live_end_name(why)))
          .bind(3, game)
          .run_to_end();
      ended = c->changes() == 1;
    }
    if (ended) heard_.say(kLiveChannel, std::to_string(id) + " ended");
    return ended;
  }

  std::vector<int64_t> abandon_idle_live(int64_t idle_ms) override {
    std::vector<int64_t> ids;
    {
      auto c = pool_.take();
      auto s = c->prepare("UPDATE live_games SET ended = 'abandoned' WHERE ended = '' AND last_ms < ?1 RETURNING id");
      // With idle_ms at 30000 and the time at 100000, games last heard before 70000 are ended.
      // RETURNING gives just those this call ended, so servers sweeping side by side do not tell
      // of the same game twice.
      s.bind(1, now_ms() - idle_ms);
      while (s.step()) ids.push_back(s.integer(0));
    }
    for (int64_t id : ids) heard_.say(kLiveChannel, std::to_string(id) + " ended");
    return ids;
  }

 protected:
  // Other processes may write the file too: what this one says is not all.
  bool hears_every_verdict() override { return false; }

  std::vector<VerifiedKey> verified_after(int64_t after, int64_t most) override {
    auto c = pool_.take();
    auto s = c->prepare(verified_after_sql("?"));
    s.bind(1, after).bind(2, most);
    std::vector<VerifiedKey> keys;
    while (s.step()) keys.push_back(key_of(s));
    return keys;
  }

  std::optional<KeyedGame> keyed_game(int64_t id) override {
    auto c = pool_.take();
    auto s = c->prepare(keyed_game_sql("?"));
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    KeyedGame kept{read_game(s, 0)};
    // Where the first key column is 0 or NULL, which reads as 0, the game is returned without a
    // key.
    if (s.integer(kKeyColumn) > 0) kept.key = key_of(s, kKeyColumn);
    return kept;
  }

  // The result has no set order, and ids that no game has are left out, so a caller must match by
  // id, not by position.
  std::vector<GameRecord> games(const std::vector<int64_t>& ids) override {
    std::string list;
    for (int64_t id : ids) {
      if (!list.empty()) list += ',';  // not "," + ...: GCC 12 warns, wrongly, of that when optimizing
      list += std::to_string(id);
    }
    auto c = pool_.take();
    auto s = c->prepare(
        "SELECT id, name, status, reason, score, wave, play_seconds, submitted_ms FROM games"
        " WHERE id IN (SELECT value FROM json_each(?1))");
    // Ids 3 and 8 become "[3,8]" in a single parameter, so one compiled statement serves lists of
    // any length. An empty list gives "[]" and no rows.
    s.bind(1, "[" + list + "]");
    std::vector<GameRecord> found;
    while (s.step()) found.push_back(read_game(s, 0));
    return found;
  }

 private:
  // From the columns of verified_after_sql, from column first on.
  static VerifiedKey key_of(Connection::Statement& s, int first = 0) {
    // Five columns from first on; the fifth, the day, may be NULL.
    VerifiedKey key{s.integer(first),
                    {static_cast<int32_t>(s.integer(first + 1)), s.integer(first + 2), s.integer(first + 3)}};
    if (!s.is_null(first + 4)) key.day = static_cast<int32_t>(s.integer(first + 4));
    return key;
  }

  static int64_t verified_count(Connection& c) {
    // Read from a stored total, not counted over the games; finish() takes the next number from
    // the same row.
    auto count = c.prepare("SELECT verified FROM totals");
    if (!count.step()) throw StorageError("sqlite: the count of verified games is missing");
    return count.integer(0);
  }

  // A table without rows gives 0, so a new database gets every step.
  static int version_of(Connection& c) {
    auto s = c.prepare("SELECT coalesce(max(version), 0) FROM schema_version");
    if (!s.step()) throw StorageError("sqlite: no schema version");
    return static_cast<int>(s.integer(0));
  }

  // The write lock comes before the version is read: of two servers starting on one file, the
  // second waits and then finds the steps done. The steps run share one transaction, so a failure
  // leaves the database at the version it had.
  static void migrate(Connection& c) {
    c.exec("BEGIN IMMEDIATE");
    try {
      c.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
      int at = version_of(c);
      // Refused before anything is changed, as this server does not know what later steps did to
      // the tables.
      if (at > latest_schema_version()) {
        throw StorageError("the database is at schema version " + std::to_string(at) + ", newer than this server's " +
                           std::to_string(latest_schema_version()));
      }
      for (const Migration& m : sqlite_migrations()) {
        if (m.version <= at) continue;
        for (const std::string& sql : m.statements) c.exec(sql);
        // One row is added for each step, and version_of takes the highest. A database at 3 skips
        // steps up to 3 and goes on with 4.
        c.prepare("INSERT INTO schema_version (version) VALUES (?1)").bind(1, int64_t{m.version}).run_to_end();
      }
    } catch (...) {
      c.exec("ROLLBACK");
      throw;
    }
    c.exec("COMMIT");
  }

  ConnectionPool<Connection> pool_;
  HeardInProcess heard_;  // before the pool goes: what it hears may read
};

}  // namespace

// SQLite makes a missing file but not its directory, so that is made first. A bare file name has
// an empty parent and needs none; a directory already there is no error.
std::unique_ptr<Storage> open_sqlite_storage(const std::string& path, int connections) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code error;
  if (!parent.empty()) std::filesystem::create_directories(parent, error);
  if (error) throw StorageError(parent.string() + ": cannot be made: " + error.message());
  return std::make_unique<SqliteStorage>(path, connections);
}
