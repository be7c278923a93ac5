#include "storage.h"

#include <cstdlib>
#include <ctime>

#include "postgres_storage.h"
#include "sqlite_storage.h"

const char* status_name(GameStatus status) {
  switch (status) {
    case GameStatus::queued:
      return "queued";
    case GameStatus::verified:
      return "verified";
    case GameStatus::rejected:
      return "rejected";
    case GameStatus::error:
      return "error";
  }
  return "queued";
}

GameStatus status_from_name(std::string_view name) {
  for (GameStatus s : {GameStatus::verified, GameStatus::rejected, GameStatus::error}) {
    if (name == status_name(s)) return s;
  }
  return GameStatus::queued;
}

GameStatus status_of(const VerifiedResult& result) {
  if (result.verifier_failed) return GameStatus::error;
  return result.verified ? GameStatus::verified : GameStatus::rejected;
}

const char* const kRankOf =
    "(SELECT 1 + count(*) FROM games b WHERE b.status = 'verified' AND (b.score > me.score OR (b.score = me.score"
    " AND (b.submitted_ms < me.submitted_ms OR (b.submitted_ms = me.submitted_ms AND b.id < me.id)))))";

std::unique_ptr<Storage> open_storage(const std::string& url, int connections) {
  if (url.starts_with("sqlite:")) return open_sqlite_storage(url.substr(7), connections);
  if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
    return open_postgres_storage(url, connections);
  }
  throw StorageError("not a database URL (sqlite:PATH or postgresql://...): " + url);
}

std::string default_database_url() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // Made, not assigned: GCC 12 warns, wrongly, of assigning a short literal
  // in an optimized build.
  std::string base = xdg && xdg[0] == '/'     ? std::string(xdg)
                     : home && home[0] == '/' ? std::string(home) + "/.local/share"
                                              : std::string(".");
  return "sqlite:" + base + "/zentharax-server/scores.db";
}

std::string utc_date(int64_t ms) {
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}
