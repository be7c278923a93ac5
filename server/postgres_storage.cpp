#include "postgres_storage.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <unordered_map>

#include "connection_pool.h"
#include "schema.h"

namespace {

// The database's own clock: every server and worker on every machine reads
// the same one, so leases mean the same to all of them.
constexpr const char* kNowMs = "(extract(epoch from clock_timestamp()) * 1000)::bigint";

struct Param {
  std::string value;
  bool binary = false;
};

class Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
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
    return std::string(PQgetvalue(r_, row, column), static_cast<size_t>(PQgetlength(r_, row, column)));
  }
  int64_t integer(int row, int column) const { return std::strtoll(PQgetvalue(r_, row, column), nullptr, 10); }
  double real(int row, int column) const { return std::strtod(PQgetvalue(r_, row, column), nullptr); }

 private:
  PGresult* r_;
};

class Connection {
 public:
  explicit Connection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK) {
      std::string why = PQerrorMessage(conn_);
      PQfinish(conn_);
      throw StorageError("postgresql: " + trimmed(why));
    }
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
    reopen_if_lost();
    // Appended, not put in front: GCC 12 warns, wrongly, of a short literal
    // put before a string in an optimized build.
    std::string name = "s";
    name += std::to_string(prepared_.size());
    auto [at, added] = prepared_.try_emplace(sql, name);
    if (added) {
      Result made(PQprepare(conn_, at->second.c_str(), sql.c_str(), static_cast<int>(params.size()), nullptr));
      if (PQresultStatus(made.get()) != PGRES_COMMAND_OK) {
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
    return checked(PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr, v.values.data(),
                                v.lengths.data(), v.formats.data(), 0));
  }

 private:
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
    if (PQstatus(conn_) == CONNECTION_OK) return;
    PQreset(conn_);
    prepared_.clear();
  }

  Result checked(PGresult* result) {
    Result r(result);
    ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail();
    return r;
  }

  [[noreturn]] void fail() { throw StorageError("postgresql: " + trimmed(PQerrorMessage(conn_))); }

  static std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    size_t line = text.find('\n');
    return line == std::string::npos ? text : text.substr(0, line);
  }
  PGconn* conn_;
  std::unordered_map<std::string, std::string> prepared_;  // statement → its name on this connection
};

Param number(int64_t v) { return {std::to_string(v)}; }

// A new game's turn in the queue, from its address $2: after the games that
// address has waiting, but never before the turn the queue is at.
constexpr const char* kNextTurn =
    "GREATEST(coalesce((SELECT min(turn) FROM games WHERE status = 'queued'), 0),"
    " coalesce((SELECT max(turn) + 1 FROM games WHERE status = 'queued' AND address = $2), 0))";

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

class PostgresStorage : public Storage {
 public:
  PostgresStorage(const std::string& url, int connections) {
    auto first = std::make_unique<Connection>(url);
    migrate(*first);
    pool_.add(std::move(first));
    for (int i = 1; i < connections; ++i) pool_.add(std::make_unique<Connection>(url));
  }

  Submitted submit(const NewGame& g, const QueueBounds& bounds) override {
    auto c = pool_.take();
    c->run_once("BEGIN");
    try {
      Submitted done = submit_in(*c, g, bounds);
      c->run_once("COMMIT");
      return done;
    } catch (...) {
      try {
        c->run_once("ROLLBACK");
      } catch (const StorageError&) {
      }
      throw;
    }
  }

  std::optional<GameRecord> game(int64_t id) override {
    auto c = pool_.take();
    Result r =
        c->run("SELECT id, name, status, reason, score, wave, play_seconds, submitted_ms FROM games WHERE id = $1",
               {number(id)});
    if (r.rows() == 0) return std::nullopt;
    return read_game(r, 0);
  }

  std::optional<std::string> replay(int64_t id) override {
    auto c = pool_.take();
    Result r = c->run("SELECT replay FROM games WHERE id = $1", {number(id)}, true);
    if (r.rows() == 0) return std::nullopt;
    return r.text(0, 0);
  }

  int64_t verified_total() override {
    auto c = pool_.take();
    return c->run("SELECT verified FROM totals").single();
  }

  std::optional<Job> claim(int64_t lease_ms) override {
    auto c = pool_.take();
    // SKIP LOCKED: workers racing for the queue each get another game.
    static const std::string sql = std::string("UPDATE games SET lease_until_ms = ") + kNowMs +
                                   " + $1, lease_token = lease_token + 1 WHERE id = ("
                                   " SELECT id FROM games WHERE status = 'queued' AND lease_until_ms < " +
                                   kNowMs +
                                   " ORDER BY turn, id LIMIT 1 FOR UPDATE SKIP LOCKED)"
                                   " RETURNING id::text, lease_token::text, replay";
    Result r = c->run(sql, {number(lease_ms)}, true);
    if (r.rows() == 0) return std::nullopt;
    return Job{std::stoll(r.text(0, 0)), std::stoll(r.text(0, 1)), r.text(0, 2)};
  }

  bool finish(const Job& job, const VerifiedResult& v) override {
    auto c = pool_.take();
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
    for (int i = 0; i < r.rows(); ++i) page.entries.push_back({offset + 1 + i, read_game(r, i)});
    page.total = c->run(daily_names_sql("$"), {number(day)}).single();
    return page;
  }

 protected:
  std::vector<VerifiedKey> verified_after(int64_t after, int64_t most) override {
    auto c = pool_.take();
    Result r = c->run(verified_after_sql("$"), {number(after), number(most)});
    std::vector<VerifiedKey> keys;
    keys.reserve(static_cast<size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i) keys.push_back(key_of(r, i));
    return keys;
  }

  std::optional<VerifiedKey> verified_key(int64_t id) override {
    auto c = pool_.take();
    Result r = c->run("SELECT verified_seq, score, submitted_ms, id, day FROM games WHERE id = $1 AND verified_seq > 0",
                      {number(id)});
    if (r.rows() == 0) return std::nullopt;
    return key_of(r, 0);
  }

  std::vector<GameRecord> games(const std::vector<int64_t>& ids) override {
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
  static Submitted submit_in(Connection& c, const NewGame& g, const QueueBounds& bounds) {
    Result existing = c.run("SELECT id, status FROM games WHERE content_hash = $1", {{g.content_hash}});
    if (existing.rows() == 1) {
      int64_t id = existing.integer(0, 0);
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
    if (waiting.integer(0, 0) >= bounds.per_address) return {0, false, Submitted::Full::address};
    if (waiting.integer(0, 1) >= bounds.total) return {0, false, Submitted::Full::queue};
    static const std::string insert =
        std::string(
            "INSERT INTO games (content_hash, name, replay, submitted_ms, address, turn, day) VALUES ($1, $3, $4, ") +
        kNowMs + ", $2, " + kNextTurn + ", NULLIF($5, '')::integer) ON CONFLICT (content_hash) DO NOTHING RETURNING id";
    // An empty text is no day (NULL).
    Result r = c.run(
        insert, {{g.content_hash}, {g.address}, {g.name}, {g.replay, true}, {g.day ? std::to_string(*g.day) : ""}});
    if (r.rows() == 1) return {r.integer(0, 0), false};
    // Another server took the same game at the same moment.
    Result theirs = c.run("SELECT id FROM games WHERE content_hash = $1", {{g.content_hash}});
    if (theirs.rows() != 1) throw StorageError("postgresql: a game vanished between its insert and its look-up");
    return {theirs.integer(0, 0), true};
  }

  static VerifiedKey key_of(const Result& r, int row) {
    VerifiedKey key{r.integer(row, 0), {static_cast<int32_t>(r.integer(row, 1)), r.integer(row, 2), r.integer(row, 3)}};
    if (PQgetisnull(r.get(), row, 4) == 0) key.day = static_cast<int32_t>(r.integer(row, 4));
    return key;
  }

  static void migrate(Connection& c) {
    c.run_once("BEGIN");
    try {
      // Servers started together take turns here.
      c.run_once("SELECT pg_advisory_xact_lock(7163725)");
      c.run_once("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
      int at = static_cast<int>(c.run_once("SELECT coalesce(max(version), 0) FROM schema_version").single());
      if (at > latest_schema_version()) {
        throw StorageError("the database is at schema version " + std::to_string(at) + ", newer than this server's " +
                           std::to_string(latest_schema_version()));
      }
      for (const Migration& m : postgres_migrations()) {
        if (m.version <= at) continue;
        for (const std::string& sql : m.statements) c.run_once(sql);
        c.run_once("INSERT INTO schema_version (version) VALUES ($1)", {number(m.version)});
      }
      c.run_once("COMMIT");
    } catch (...) {
      try {
        c.run_once("ROLLBACK");
      } catch (const StorageError&) {
      }
      throw;
    }
  }

  ConnectionPool<Connection> pool_;
};

}  // namespace

std::unique_ptr<Storage> open_postgres_storage(const std::string& url, int connections) {
  return std::make_unique<PostgresStorage>(url, connections);
}
