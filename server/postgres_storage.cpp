/*
 * Keeps submitted games, their verification queue, live games and the daily secret in PostgreSQL
 * through libpq. A storage call takes a connection from the pool, sends its values as parameters
 * and reads the rows back by column position, so each SELECT list and its reader must agree on the
 * order. Steps that must hold together run in one transaction, and announcements made inside it go
 * out only if it commits. The schema is brought up to date on the first connection before the
 * others are opened. What other servers announce arrives through a listener with a connection and
 * thread of its own, started by the first call to listen.
 */
#include "postgres_storage.h"

#include <libpq-fe.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "connection_pool.h"
#include "postgres_listener.h"
#include "schema.h"

namespace {

// The database's own clock: every server and worker on every machine reads
// the same one, so leases mean the same to all of them.
constexpr const char* kNowMs = "(extract(epoch from clock_timestamp()) * 1000)::bigint";

// A text value is read by libpq up to its first zero byte, a binary one by its length, so bytes
// such as a replay must set binary.
struct Param {
  std::string value;
  bool binary = false;
};

// Owns one PGresult and clears it once. It can be moved but not copied.
class Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  // The source is left with null, which PQclear accepts, so the rows are not freed twice.
  Result(Result&& other) noexcept : r_(other.r_) { other.r_ = nullptr; }
  ~Result() { PQclear(r_); }
  PGresult* get() const { return r_; }
  int rows() const { return PQntuples(r_); }
  // The one value of a statement that always gives one row.
  int64_t single() const {
    if (rows() != 1) throw StorageError("postgresql: a count came back with " + std::to_string(rows()) + " rows");
    return integer(0, 0);
  }
  std::string text(int row, int column) const {
    // Built from the length, not from a C string: a replay's bytes may hold zeros and must come
    // back whole.
    return std::string(PQgetvalue(r_, row, column), static_cast<size_t>(PQgetlength(r_, row, column)));
  }
  // Parses the text form, so it must not be used on a result asked for in binary. A NULL comes as
  // an empty string and reads as 0; where the two differ, ask PQgetisnull first.
  int64_t integer(int row, int column) const { return std::strtoll(PQgetvalue(r_, row, column), nullptr, 10); }
  double real(int row, int column) const { return std::strtod(PQgetvalue(r_, row, column), nullptr); }

 private:
  PGresult* r_;
};

// One session and the names of the statements prepared on it. prepared_ must match what the
// session holds, as a name means nothing in another session. There is no lock here, so only one
// thread at a time may use a connection.
class Connection {
 public:
  explicit Connection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK) {
      // libpq hands back an object even when connecting fails. Its message is copied before
      // PQfinish frees it, and PQfinish is called here because a constructor that throws gets no
      // destructor call.
      std::string why = PQerrorMessage(conn_);
      PQfinish(conn_);
      throw StorageError("postgresql: " + trimmed(why));
    }
    // libpq prints notices to stderr by default, for instance when CREATE TABLE IF NOT EXISTS
    // finds its table; here they are dropped.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { PQfinish(conn_); }

  // Every value goes as a parameter, never into the statement's text.
  // binary_results hands back bytea columns as their bytes (and every
  // other column in binary too, so such statements return text only).
  // Each statement is prepared once per connection, so the database plans
  // it once, not at every request.
  Result run(const std::string& sql, const std::vector<Param>& params = {}, bool binary_results = false) {
    // Must come before prepared_ is looked at, as reopening empties it.
    reopen_if_lost();
    // Appended, not put in front: GCC 12 warns, wrongly, of a short literal
    // put before a string in an optimized build.
    std::string name = "s";
    // The name comes from the count before the insert: s0, then s1 and so on. For a statement
    // already known, try_emplace keeps the old name and this one is unused.
    name += std::to_string(prepared_.size());
    auto [at, added] = prepared_.try_emplace(sql, name);
    if (added) {
      Result made(PQprepare(conn_, at->second.c_str(), sql.c_str(), static_cast<int>(params.size()), nullptr));
      if (PQresultStatus(made.get()) != PGRES_COMMAND_OK) {
        // Taken out again, or the next call would run a name the session does not have. It was the
        // newest entry, so its number can be given again without a clash.
        prepared_.erase(at);
        fail();
      }
    }
    Values v(params);
    return checked(PQexecPrepared(conn_, at->second.c_str(), static_cast<int>(params.size()), v.values.data(),
                                  v.lengths.data(), v.formats.data(), binary_results ? 1 : 0));
  }

  // A statement run once (schema steps, transactions), not kept prepared.
  Result run_once(const std::string& sql, const std::vector<Param>& params = {}) {
    reopen_if_lost();
    Values v(params);
    // PQexecParams takes one command per call, so several statements joined by semicolons would be
    // refused.
    return checked(PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr, v.values.data(),
                                v.lengths.data(), v.formats.data(), 0));
  }

 private:
  // The three parallel arrays libpq wants. values points into the params, which must outlive the
  // call; the lengths count only for binary ones.
  struct Values {
    explicit Values(const std::vector<Param>& params) {
      for (const Param& p : params) {
        values.push_back(p.value.c_str());
        lengths.push_back(static_cast<int>(p.value.size()));
        formats.push_back(p.binary ? 1 : 0);
      }
    }
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
  };

  // A connection lost (the database restarted) is opened again here, so
  // the next call after an outage works; its prepared statements are gone
  // with the old session.
  void reopen_if_lost() {
    // PQstatus knows only of a loss libpq has already met. The call that meets it fails and
    // throws; the one after it finds the status bad and reopens here. If the reset fails too, the
    // statement that follows throws.
    if (PQstatus(conn_) == CONNECTION_OK) return;
    PQreset(conn_);
    prepared_.clear();
  }

  Result checked(PGresult* result) {
    // Wrapped before the check, so the result is freed when fail throws. A null result, which
    // libpq gives when it could not even send, counts as a fatal error.
    Result r(result);
    ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail();
    return r;
  }

  // The message belongs to the connection's latest command, so call this before another one is
  // run.
  [[noreturn]] void fail() { throw StorageError("postgresql: " + trimmed(PQerrorMessage(conn_))); }

  // Keeps the first line only: "ERROR:  x", a newline and "DETAIL:  y" becomes "ERROR:  x".
  static std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    size_t line = text.find('\n');
    return line == std::string::npos ? text : text.substr(0, line);
  }
  PGconn* conn_;
  std::unordered_map<std::string, std::string> prepared_;  // statement → its name on this connection
};

// Sent as decimal text; the database takes the type from where the parameter stands.
Param number(int64_t v) { return {std::to_string(v)}; }

// A new game's turn in the queue, from its address $2: after the games that
// address has waiting, but never before the turn the queue is at.
constexpr const char* kNextTurn =
    "GREATEST(coalesce((SELECT min(turn) FROM games WHERE status = 'queued'), 0),"
    " coalesce((SELECT max(turn) + 1 FROM games WHERE status = 'queued' AND address = $2), 0))";

// Expects columns 0 to 7 in this order: id, name, status, reason, score, wave, play_seconds,
// submitted_ms. A query that feeds it must select them so, in text form.
GameRecord read_game(const Result& r, int row) {
  GameRecord g;
  g.id = r.integer(row, 0);
  g.name = r.text(row, 1);
  g.status = status_from_name(r.text(row, 2));
  g.reason = r.text(row, 3);
  g.score = static_cast<int32_t>(r.integer(row, 4));
  g.wave = static_cast<int32_t>(r.integer(row, 5));
  g.play_seconds = r.real(row, 6);
  g.submitted = utc_date(r.integer(row, 7));
  return g;
}

// Reads columns 0 to 9 as kLiveGameColumns lists them; append_live relies on that count when it
// adds key_hash as column 10.
LiveGame read_live_game(const Result& r, int row) {
  LiveGame g;
  g.id = r.integer(row, 0);
  g.name = r.text(row, 1);
  // A NULL day is passed over, since integer would make it day 0.
  if (PQgetisnull(r.get(), row, 2) == 0) g.day = static_cast<int32_t>(r.integer(row, 2));
  g.started_ms = r.integer(row, 3);
  g.lines = r.integer(row, 4);
  g.bytes = r.integer(row, 5);
  g.polls = static_cast<int32_t>(r.integer(row, 6));
  g.complete = r.integer(row, 7) != 0;
  g.ended = live_end_from_name(r.text(row, 8));
  g.game = r.integer(row, 9);
  return g;
}

// Runs work in one transaction on c: committed if it returns, rolled back if
// it throws.
template <typename Work>
auto in_transaction(Connection& c, Work work) {
  c.run_once("BEGIN");
  try {
    // Held until COMMIT has succeeded, so a commit that fails throws instead of giving a result.
    // This also means work must return a value, not void.
    auto done = work();
    c.run_once("COMMIT");
    return done;
  } catch (...) {
    // A rollback that fails is swallowed so that the caller gets the first error. If the
    // connection is gone, the database drops the transaction by itself.
    try {
      c.run_once("ROLLBACK");
    } catch (const StorageError&) {
    }
    throw;
  }
}

// Said to every server on the database when the transaction commits, and
// not at all if it does not.
void announce(Connection& c, const std::string& channel, const std::string& payload) {
  // pg_notify takes the channel and payload as values, where the NOTIFY command would need them in
  // its text.
  c.run("SELECT pg_notify($1, $2)", {{channel}, {payload}});
}

// Calls share the pool, while the listener connects apart from it: with connections at 4, a
// storage that listens holds 5 sessions.
class PostgresStorage : public Storage {
 public:
  PostgresStorage(const std::string& url, int connections) : url_(url) {
    auto first = std::make_unique<Connection>(url);
    // Done before anything is in the pool, so no call can meet an old schema. If it throws, no
    // storage is made.
    migrate(*first);
    pool_.add(std::move(first));
    for (int i = 1; i < connections; ++i) pool_.add(std::make_unique<Connection>(url));
  }

  Submitted submit(const NewGame& g, const QueueBounds& bounds) override {
    auto c = pool_.take();
    return in_transaction(*c, [&] { return submit_in(*c, g, bounds); });
  }

  std::optional<std::string> replay(int64_t id) override {
    auto c = pool_.take();
    // Binary results, or the replay would arrive in the escaped text form of bytea.
    Result r = c->run("SELECT replay FROM games WHERE id = $1", {number(id)}, true);
    if (r.rows() == 0) return std::nullopt;
    return r.text(0, 0);
  }

  int64_t verified_total() override {
    auto c = pool_.take();
    return c->run("SELECT verified FROM totals").single();
  }

  // Takes the free queued game with the lowest turn, then the lowest id. The game stays queued
  // under its lease, so if a worker dies another can claim it once the lease runs out. Each claim
  // raises lease_token: if it goes from 3 to 4, a late finish with token 3 matches no row.
  std::optional<Job> claim(int64_t lease_ms) override {
    auto c = pool_.take();
    // SKIP LOCKED: workers racing for the queue each get another game.
    static const std::string sql = std::string("UPDATE games SET lease_until_ms = ") + kNowMs +
                                   " + $1, lease_token = lease_token + 1 WHERE id = ("
                                   " SELECT id FROM games WHERE status = 'queued' AND lease_until_ms < " +
                                   kNowMs +
                                   " ORDER BY turn, id LIMIT 1 FOR UPDATE SKIP LOCKED)"
                                   " RETURNING id::text, lease_token::text, replay";
    // The replay needs binary results, which would apply to the numbers too; they are cast to text
    // in the statement and parsed below.
    Result r = c->run(sql, {number(lease_ms)}, true);
    if (r.rows() == 0) return std::nullopt;
    return Job{std::stoll(r.text(0, 0)), std::stoll(r.text(0, 1)), r.text(0, 2)};
  }

  // The verdict counts only while the game is queued and the token is that of its latest claim;
  // otherwise nothing is written and the answer is false. The time is not checked, so a worker
  // whose lease ran out may still finish if nobody claimed the game since.
  bool finish(const Job& job, const VerifiedResult& v) override {
    auto c = pool_.take();
    // A verdict is announced by the database's own trigger.
    Result r = c->run(
        "UPDATE games SET status = $1, reason = $2, score = $3, wave = $4, play_seconds = $5, lease_until_ms = 0,"
        " address = ''"
        " WHERE id = $6 AND lease_token = $7 AND status = 'queued' RETURNING id",
        {{status_name(status_of(v))},
         {v.reason},
         number(v.score),
         number(v.wave),
         {std::to_string(v.play_seconds)},
         number(job.id),
         number(job.token)});
    return r.rows() == 1;
  }

  int schema_version() override {
    auto c = pool_.take();
    return static_cast<int>(c->run("SELECT coalesce(max(version), 0) FROM schema_version").single());
  }

  // The first server to insert row 1 decides the secret. For the others the insert does nothing,
  // and the look-up gives them the stored one, so the caller must use what is returned and not
  // what it made.
  std::string daily_secret(const std::string& made) override {
    auto c = pool_.take();
    c->run("INSERT INTO daily_secret (id, secret) VALUES (1, $1) ON CONFLICT (id) DO NOTHING", {{made}});
    Result r = c->run("SELECT secret FROM daily_secret WHERE id = 1");
    if (r.rows() != 1) throw StorageError("postgresql: the daily secret is missing");
    return r.text(0, 0);
  }

  ScorePage daily_best_of_names(int32_t day, int64_t limit, int64_t offset) override {
    auto c = pool_.take();
    ScorePage page;
    Result r = c->run(daily_best_sql("$"), {number(day), number(limit), number(offset)});
    // Ranks count from 1 over the whole board: at offset 20 the first row of the page is rank 21.
    for (int i = 0; i < r.rows(); ++i) page.entries.push_back({offset + 1 + i, read_game(r, i)});
    page.total = c->run(daily_names_sql("$"), {number(day)}).single();
    return page;
  }

  void listen(Heard heard) override {
    // Two threads calling at once must not start two listeners. The first call wins; a later one
    // returns and its heard is never called.
    std::lock_guard lock(listener_mutex_);
    if (listener_) return;
    listener_ = std::make_unique<PostgresListener>(url_, heard_channels(), std::move(heard));
    // Set once the listener is fully built, so hears_every_verdict can read the pointer without
    // the mutex.
    listening_ = listener_.get();
  }

  int64_t open_live(const NewLiveGame& g, int64_t per_address) override {
    auto c = pool_.take();
    return in_transaction(*c, [&]() -> int64_t {
      // One address's opens take turns, so two at once cannot both pass
      // the bound.
      c->run("SELECT pg_advisory_xact_lock(hashtextextended($1, 7163726))", {{g.address}});
      // Counted after the lock is held, so an open that just committed for the same address is
      // seen. With per_address 2, two games in play refuse the third.
      if (c->run("SELECT count(*) FROM live_games WHERE address = $1 AND ended = ''", {{g.address}}).single() >=
          per_address) {
        // No game has id 0, as BIGSERIAL starts at 1, so 0 can mean refused.
        return 0;
      }
      // last_ms starts at the opening time, so a game that never sends a line can be found idle
      // too. An empty $4 becomes a NULL day.
      static const std::string insert = std::string(
                                            "INSERT INTO live_games (name, key_hash, address, day, started_ms, "
                                            "last_ms) VALUES ($1, $2, $3, NULLIF($4, '')::integer, ") +
                                        kNowMs + ", " + kNowMs + ") RETURNING id";
      return c->run(insert, {{g.name}, {g.key_hash}, {g.address}, {g.day ? std::to_string(*g.day) : ""}}).single();
    });
  }

  LiveAppended append_live(int64_t id, const std::string& key_hash, int64_t from, const std::vector<LiveLine>& lines,
                           int64_t max_bytes) override {
    auto c = pool_.take();
    return in_transaction(*c, [&]() -> LiveAppended {
      // FOR UPDATE: a second request for the game waits here and then sees
      // the lines this one kept.
      Result kept =
          c->run(std::string("SELECT ") + kLiveGameColumns + ", key_hash FROM live_games WHERE id = $1 FOR UPDATE",
                 {number(id)});
      if (kept.rows() == 0) return {LiveAppended::Outcome::unknown};
      LiveGame game = read_live_game(kept, 0);
      // Decided from the row as locked, so the line count and size cannot change between this
      // check and the writes below.
      LiveBatch batch = live_batch(game, same_key_hash(key_hash, kept.text(0, 10)), from, lines, max_bytes);
      LiveAppended done{batch.outcome, batch.after, batch.count};
      // Nothing to store: the outcome goes back and the row, last_ms included, stays as it was.
      if (batch.count == 0) return done;
      // The batch starts at the count held before it: with 40 lines kept, 5 new ones become a row
      // with first 40 and count 5.
      c->run("INSERT INTO live_lines (live_id, first, count, text) VALUES ($1, $2, $3, $4)",
             {number(id), number(game.lines), number(batch.count), {batch.text, true}});
      static const std::string update =
          std::string("UPDATE live_games SET lines = $2, bytes = $3, polls = $4, complete = $5, last_ms = ") + kNowMs +
          " WHERE id = $1";
      c->run(update, {number(id), number(batch.after.lines), number(batch.after.bytes), number(batch.after.polls),
                      number(batch.after.complete ? 1 : 0)});
      // The payload is the id and the new line count: game 12 at 45 lines says "12 45". Its end is
      // told on the same channel as "12 ended".
      announce(*c, kLiveChannel, std::to_string(id) + " " + std::to_string(batch.after.lines));
      return done;
    });
  }

  std::optional<LiveGame> live_game(int64_t id) override {
    auto c = pool_.take();
    Result r = c->run(std::string("SELECT ") + kLiveGameColumns + " FROM live_games WHERE id = $1", {number(id)});
    if (r.rows() == 0) return std::nullopt;
    return read_live_game(r, 0);
  }

  // Lines are stored by batch, so the row holding the one asked for may begin earlier;
  // split_live_lines therefore gets both the batch's first index and from. The order is by
  // batches.first, the number: plain first would mean the text column selected here, which puts
  // "10" before "9".
  std::vector<std::string> live_lines(int64_t id, int64_t from) override {
    auto c = pool_.take();
    // The first column as text, the batches as their bytes.
    Result r = c->run("SELECT first::text, text FROM (" + live_lines_sql("$") + ") AS batches ORDER BY batches.first",
                      {number(id), number(from)}, true);
    std::vector<std::string> lines;
    for (int i = 0; i < r.rows(); ++i) split_live_lines(std::stoll(r.text(i, 0)), r.text(i, 1), from, lines);
    return lines;
  }

  std::vector<LiveGame> live_games_in_play(int64_t most) override {
    auto c = pool_.take();
    // Newest first, so when more than most are in play the oldest are left out.
    Result r = c->run(
        std::string("SELECT ") + kLiveGameColumns + " FROM live_games WHERE ended = '' ORDER BY id DESC LIMIT $1",
        {number(most)});
    std::vector<LiveGame> games;
    games.reserve(static_cast<size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i) games.push_back(read_live_game(r, i));
    return games;
  }

  // Only the first end counts. The condition ended = '' makes a second call match no row, so it
  // returns false, announces nothing and keeps the earlier reason and game.
  bool end_live(int64_t id, LiveEnd why, int64_t game) override {
    auto c = pool_.take();
    return in_transaction(*c, [&] {
      Result r = c->run("UPDATE live_games SET ended = $2, game = $3 WHERE id = $1 AND ended = '' RETURNING id",
                        {number(id), {live_end_name(why)}, number(game)});
      if (r.rows() == 1) announce(*c, kLiveChannel, std::to_string(id) + " ended");
      return r.rows() == 1;
    });
  }

  std::vector<int64_t> abandon_idle_live(int64_t idle_ms) override {
    auto c = pool_.take();
    return in_transaction(*c, [&] {
      // With idle_ms 60000 this ends games whose last_ms is more than a minute old. The word
      // 'abandoned' is read back through live_end_from_name, so the two must agree.
      static const std::string sql =
          std::string("UPDATE live_games SET ended = 'abandoned' WHERE ended = '' AND last_ms < ") + kNowMs +
          " - $1 RETURNING id";
      Result r = c->run(sql, {number(idle_ms)});
      std::vector<int64_t> ids;
      for (int i = 0; i < r.rows(); ++i) {
        ids.push_back(r.integer(i, 0));
        announce(*c, kLiveChannel, std::to_string(ids.back()) + " ended");
      }
      return ids;
    });
  }

 protected:
  bool hears_every_verdict() override {
    // False before listen is called and while the listener's connection is down, when
    // announcements may be missed.
    const PostgresListener* listener = listening_;
    return listener && listener->connected();
  }

  std::vector<VerifiedKey> verified_after(int64_t after, int64_t most) override {
    auto c = pool_.take();
    Result r = c->run(verified_after_sql("$"), {number(after), number(most)});
    std::vector<VerifiedKey> keys;
    keys.reserve(static_cast<size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i) keys.push_back(key_of(r, i));
    return keys;
  }

  std::optional<KeyedGame> keyed_game(int64_t id) override {
    auto c = pool_.take();
    Result r = c->run(keyed_game_sql("$"), {number(id)});
    if (r.rows() == 0) return std::nullopt;
    KeyedGame kept{read_game(r, 0)};
    // A first key column of 0, the default of verified_seq, leaves the game without a key.
    if (r.integer(0, kKeyColumn) > 0) kept.key = key_of(r, 0, kKeyColumn);
    return kept;
  }

  std::vector<GameRecord> games(const std::vector<int64_t>& ids) override {
    // The ids travel as one array parameter, so a single prepared statement serves any number of
    // them: 3 and 7 give "{3,7}", and no ids give "{}", which matches nothing. Unknown ids are
    // missing from the result and the order is not fixed, so match by id.
    std::string list;
    for (int64_t id : ids) {
      if (!list.empty()) list += ',';  // not "," + ...: GCC 12 warns, wrongly, of that when optimizing
      list += std::to_string(id);
    }
    auto c = pool_.take();
    Result r = c->run(
        "SELECT id, name, status, reason, score, wave, play_seconds, submitted_ms FROM games"
        " WHERE id = ANY($1::bigint[])",
        {{"{" + list + "}"}});
    std::vector<GameRecord> found;
    found.reserve(static_cast<size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i) found.push_back(read_game(r, i));
    return found;
  }

 private:
  // Content already known returns its existing id with true, before the queue bounds are looked
  // at, so sending a game twice adds no second row.
  static Submitted submit_in(Connection& c, const NewGame& g, const QueueBounds& bounds) {
    Result existing = c.run("SELECT id, status FROM games WHERE content_hash = $1", {{g.content_hash}});
    if (existing.rows() == 1) {
      int64_t id = existing.integer(0, 0);
      // A game that ended in error is queued again under the new sender's address, with a fresh
      // turn and no lease. One with another status is left alone.
      if (existing.text(0, 1) == status_name(GameStatus::error)) {
        c.run("UPDATE games SET status = 'queued', reason = '', lease_until_ms = 0, address = $2, turn = " +
                  std::string(kNextTurn) + " WHERE id = $1",
              {number(id), {g.address}});
      }
      return {id, true};
    }
    Result waiting = c.run(
        "SELECT (SELECT count(*) FROM games WHERE status = 'queued' AND address = $1),"
        " (SELECT count(*) FROM games WHERE status = 'queued')",
        {{g.address}});
    if (waiting.rows() != 1) throw StorageError("postgresql: no count of the queue");
    // Full is told by id 0 and the bound that was met, the address's own first. With per_address
    // 3, three games may wait and a fourth is refused.
    if (waiting.integer(0, 0) >= bounds.per_address) return {0, false, Submitted::Full::address};
    if (waiting.integer(0, 1) >= bounds.total) return {0, false, Submitted::Full::queue};
    // The address must be $2, since kNextTurn reads it there. If the lowest queued turn is 5, an
    // address with games at 5 and 6 gets 7, while one with none waiting gets 5, so a large sender
    // does not hold up the rest.
    static const std::string insert =
        std::string(
            "INSERT INTO games (content_hash, name, replay, submitted_ms, address, turn, day) VALUES ($1, $3, $4, ") +
        kNowMs + ", $2, " + kNextTurn + ", NULLIF($5, '')::integer) ON CONFLICT (content_hash) DO NOTHING RETURNING id";
    // An empty text is no day (NULL).
    Result r = c.run(
        insert, {{g.content_hash}, {g.address}, {g.name}, {g.replay, true}, {g.day ? std::to_string(*g.day) : ""}});
    // ON CONFLICT DO NOTHING returns no row when the hash is already there, so one row means this
    // call stored the game.
    if (r.rows() == 1) return {r.integer(0, 0), false};
    // Another server took the same game at the same moment.
    Result theirs = c.run("SELECT id FROM games WHERE content_hash = $1", {{g.content_hash}});
    if (theirs.rows() != 1) throw StorageError("postgresql: a game vanished between its insert and its look-up");
    return {theirs.integer(0, 0), true};
  }

  // From the columns of verified_after_sql, from column first on.
  static VerifiedKey key_of(const Result& r, int row, int first = 0) {
    // Reads five neighbouring columns, first to first + 4; the last, the day, may be NULL.
    VerifiedKey key{
        r.integer(row, first),
        {static_cast<int32_t>(r.integer(row, first + 1)), r.integer(row, first + 2), r.integer(row, first + 3)}};
    if (PQgetisnull(r.get(), row, first + 4) == 0) key.day = static_cast<int32_t>(r.integer(row, first + 4));
    return key;
  }

  static void migrate(Connection& c) {
    // All pending steps share one transaction: if one fails, none of them stays and no version is
    // recorded.
    in_transaction(c, [&c] {
      // Servers started together take turns here.
      c.run_once("SELECT pg_advisory_xact_lock(7163725)");
      c.run_once("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
      // Read after the lock, so a server that had to wait sees the steps another has just
      // committed and skips them.
      int at = static_cast<int>(c.run_once("SELECT coalesce(max(version), 0) FROM schema_version").single());
      if (at > latest_schema_version()) {
        throw StorageError("the database is at schema version " + std::to_string(at) + ", newer than this server's " +
                           std::to_string(latest_schema_version()));
      }
      for (const Migration& m : postgres_migrations()) {
        // At version 4, steps 5, 6 and 7 run, in the list's order.
        if (m.version <= at) continue;
        for (const std::string& sql : m.statements) c.run_once(sql);
        c.run_once("INSERT INTO schema_version (version) VALUES ($1)", {number(m.version)});
      }
      // The value is not used; in_transaction needs one.
      return at;
    });
  }

  // Kept for the listener, which opens its own connection later.
  std::string url_;
  ConnectionPool<Connection> pool_;
  std::mutex listener_mutex_;
  std::unique_ptr<PostgresListener> listener_;               // stopped before the pool goes: what it hears may read
  std::atomic<const PostgresListener*> listening_{nullptr};  // listener_, once there is one
};

}  // namespace

// Connects and migrates before returning, so an unreachable database or a schema newer than this
// server throws StorageError here.
std::unique_ptr<Storage> open_postgres_storage(const std::string& url, int connections) {
  return std::make_unique<PostgresStorage>(url, connections);
}
