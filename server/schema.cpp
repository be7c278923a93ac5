#include "schema.h"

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
  };
  return steps;
}

int latest_schema_version() { return sqlite_migrations().back().version; }
