/*
 * Holds what the database engines share: the names kept for statuses, the rules for taking live
 * lines, SQL text built around an engine's parameter mark, and the order of verified games in
 * memory. A page request first learns how many verdicts the board must show, pulls the missing
 * ones through verified_after in number order, takes ids from an index, and then fetches those
 * records with games. board_mutex_ guards the indexes and board_number_; the two atomics let
 * board_heard note news from another thread without that lock.
 */
#include "storage.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <map>
#include <unordered_map>
#include <utility>

#include "postgres_storage.h"
#include "sqlite_storage.h"

// status_from_name compares against these same strings, and submission answers carry them to
// clients, so a changed name changes both.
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

// Any name but the three tried, "queued" included, gives queued.
GameStatus status_from_name(std::string_view name) {
  for (GameStatus s : {GameStatus::verified, GameStatus::rejected, GameStatus::error}) {
    if (name == status_name(s)) return s;
  }
  return GameStatus::queued;
}

// The failure is tested first: verified is false by default, so a game nobody judged would
// otherwise pass for a rejected one.
GameStatus status_of(const VerifiedResult& result) {
  if (result.verifier_failed) return GameStatus::error;
  return result.verified ? GameStatus::verified : GameStatus::rejected;
}

const char* live_end_name(LiveEnd end) {
  switch (end) {
    case LiveEnd::playing:
      return "";
    case LiveEnd::finished:
      return "finished";
    case LiveEnd::abandoned:
      return "abandoned";
  }
  return "";
}

// The empty name of a game in play matches neither candidate and falls through to playing, as an
// unknown name does.
LiveEnd live_end_from_name(std::string_view name) {
  for (LiveEnd e : {LiveEnd::finished, LiveEnd::abandoned}) {
    if (name == live_end_name(e)) return e;
  }
  return LiveEnd::playing;
}

const std::vector<std::string>& heard_channels() {
  static const std::vector<std::string> channels = {kLiveChannel, kVerdictChannel};
  return channels;
}

// Sizes are compared first because CRYPTO_memcmp reads given.size() bytes from both strings.
bool same_key_hash(const std::string& given, const std::string& kept) {
  return given.size() == kept.size() && CRYPTO_memcmp(given.data(), kept.data(), given.size()) == 0;
}

// Decides without touching the database. With 10 lines kept and five posted from index 8, end is
// 13: two are skipped, three make up the text, and after.lines becomes 13. The order of the checks
// decides which outcome is told when several apply.
LiveBatch live_batch(const LiveGame& kept, bool key_matches, int64_t from, const std::vector<LiveLine>& lines,
                     int64_t max_bytes) {
  using Outcome = LiveAppended::Outcome;
  LiveBatch batch;
  batch.after = kept;
  // Returns a copy of the batch, whose after still equals kept unless lines were added, so a
  // refusal also reports the count that stands.
  auto refused = [&batch](Outcome why) {
    batch.outcome = why;
    return batch;
  };
  if (!key_matches) return refused(Outcome::wrong_key);
  if (kept.ended != LiveEnd::playing) return refused(Outcome::ended);
  if (from > kept.lines) return refused(Outcome::gap);
  int64_t end = from + static_cast<int64_t>(lines.size());
  // Lines all kept before are answered as kept with count 0. This comes before the check of
  // complete, so a sender that missed the answer to its final line can post it again without being
  // refused.
  if (end <= kept.lines) {
    batch.skipped = lines.size();
    return batch;
  }
  if (kept.complete) return refused(Outcome::after_final);
  batch.skipped = static_cast<size_t>(kept.lines - from);
  for (size_t i = batch.skipped; i < lines.size(); ++i) {
    const LiveLine& line = lines[i];
    batch.text += line.text;
    batch.text += '\n';
    // A reach below the one known leaves polls as it is.
    if (line.reach) batch.after.polls = std::max(batch.after.polls, *line.reach);
    if (line.final) batch.after.complete = true;
  }
  batch.count = end - kept.lines;
  batch.after.lines = end;
  batch.after.bytes += static_cast<int64_t>(batch.text.size());
  // The batch is kept whole or not at all: one that passes the limit puts after back to kept.
  // Exactly max_bytes is still taken.
  if (batch.after.bytes > max_bytes) {
    batch.after = kept;
    batch.text.clear();
    batch.count = 0;
    return refused(Outcome::too_big);
  }
  return batch;
}

std::string live_lines_sql(const std::string& mark) {
  return "SELECT first, text FROM live_lines WHERE live_id = " + mark +
         "1 AND first >= coalesce((SELECT max(first)"
         " FROM live_lines WHERE live_id = " +
         mark + "1 AND first <= " + mark + "2), 0) ORDER BY first";
}

// The text "a\nb\n" with first 5 and from 6 appends only "b". The closing newline adds no empty
// line, but an empty line between two newlines counts and keeps its index.
void split_live_lines(int64_t first, std::string_view text, int64_t from, std::vector<std::string>& lines) {
  int64_t index = first;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    if (index >= from) lines.emplace_back(text.substr(at, end - at));
    at = end + 1;
    ++index;
  }
}

// Reads in batches, each starting after the last number taken: from an empty board, 120000
// verdicts take three filled reads. An empty read ends the loop even below number, or it would
// spin forever.
void Storage::catch_up(int64_t number) {
  constexpr int64_t kBatch = 50000;
  while (board_number_ < number) {
    std::vector<VerifiedKey> more = verified_after(board_number_, kBatch);
    if (more.empty()) return;
    std::vector<BoardKey> keys;
    std::map<int32_t, std::vector<BoardKey>> of_days;
    keys.reserve(more.size());
    for (const VerifiedKey& v : more) {
      keys.push_back(v.key);
      // A daily game is added to its day's index as well as to the main board.
      if (v.day) of_days[*v.day].push_back(v.key);
    }
    board_.add(std::move(keys));
    for (auto& [day, day_keys] : of_days) days_[day].add(std::move(day_keys));
    board_number_ = more.back().number;
  }
}

namespace {

// A failed exchange reloads was, so the loop ends once another thread has stored something as
// high. The value therefore never goes down: raising 7 to 5 changes nothing.
void raise_to(std::atomic<int64_t>& value, int64_t to) {
  int64_t was = value;
  while (was < to && !value.compare_exchange_weak(was, to)) {
  }
}

}  // namespace

int64_t Storage::verdicts_known() {
  // Read afresh once after anything may have been missed: whoever clears
  // the mark reads.
  if (hears_every_verdict() && !read_afresh_.exchange(false)) return verdicts_heard_;
  try {
    raise_to(verdicts_heard_, verified_total());
  } catch (...) {
    // The mark may have been cleared just above; without setting it again, the next call would
    // take the old count for a current one.
    read_afresh_ = true;
    throw;
  }
  return verdicts_heard_;
}

void Storage::board_heard(const std::string& channel, const std::string& payload) {
  if (channel.empty()) {
    read_afresh_ = true;
  } else if (channel == kVerdictChannel) {
    int64_t number = 0;
    auto [end, error] = std::from_chars(payload.data(), payload.data() + payload.size(), number);
    // The whole payload must be a number: "12x" parses as 12 but stops early, so it counts as
    // something missed.
    if (error == std::errc() && end == payload.data() + payload.size()) {
      raise_to(verdicts_heard_, number);
    } else {
      read_afresh_ = true;
    }
  }
}

ScorePage Storage::scores(int64_t limit, int64_t offset) { return board_page(std::nullopt, limit, offset); }

ScorePage Storage::daily_scores(int32_t day, int64_t limit, int64_t offset) { return board_page(day, limit, offset); }

ScorePage Storage::board_page(std::optional<int32_t> day, int64_t limit, int64_t offset) {
  int64_t total = verdicts_known();
  std::vector<int64_t> ids;
  ScorePage page;
  {
    std::lock_guard lock(board_mutex_);
    catch_up(total);
    auto of_day = day ? days_.find(*day) : days_.end();
    // A day without verified games has no index and gives an empty page with total 0. Looking it
    // up with find keeps such requests from adding entries to days_.
    const BoardIndex* board = !day ? &board_ : of_day == days_.end() ? nullptr : &of_day->second;
    if (board) {
      ids = board->ids(offset, limit);
      page.total = board->size();
    }
  }
  // The lock is released by now, so fetching records holds up no other reader of the board. They
  // come in any order; the map puts them back in that of ids.
  std::vector<GameRecord> found = games(ids);
  std::unordered_map<int64_t, GameRecord*> by_id;
  for (GameRecord& g : found) by_id[g.id] = &g;
  for (size_t i = 0; i < ids.size(); ++i) {
    auto at = by_id.find(ids[i]);
    if (at == by_id.end())
      throw StorageError("a verified game is missing from the database: " + std::to_string(ids[i]));
    // Ranks count from 1 over the whole board: the first entry at offset 20 has rank 21.
    page.entries.push_back({offset + 1 + static_cast<int64_t>(i), std::move(*at->second)});
  }
  return page;
}

// The inner query numbers each name's games from best to worst and k = 1 keeps the first; the
// outer one sorts those by the same order. A name with 90 and 70 appears once, with 90. A mark of
// "$" writes the parameters as $1, $2 and $3.
std::string daily_best_sql(const std::string& mark) {
  const std::string columns = "id, name, status, reason, score, wave, play_seconds, submitted_ms";
  const std::string order = " ORDER BY score DESC, submitted_ms, id";
  return "SELECT " + columns + " FROM (SELECT " + columns + ", row_number() OVER (PARTITION BY name" + order +
         ") AS k FROM games WHERE day = " + mark + "1 AND status = 'verified') AS best WHERE k = 1" + order +
         " LIMIT " + mark + "2 OFFSET " + mark + "3";
}

// Counts names, not games, to match the rows daily_best_sql gives before its limit.
std::string daily_names_sql(const std::string& mark) {
  return "SELECT count(DISTINCT name) FROM games WHERE day = " + mark + "1 AND status = 'verified'";
}

std::string verified_after_sql(const std::string& mark) {
  // The term "verified_seq > 0" as it stands lets the planner use the
  // partial index: a bound value alone cannot show it holds, and each new
  // verdict would read the whole table.
  return "SELECT verified_seq, score, submitted_ms, id, day FROM games WHERE verified_seq > " + mark +
         "1 AND verified_seq > 0 ORDER BY verified_seq LIMIT " + mark + "2";
}

// Score, submitted_ms and id are selected twice on purpose: the first eight columns are the
// record, and the key starts at kKeyColumn. A column added to the record must move that constant
// too.
std::string keyed_game_sql(const std::string& mark) {
  return "SELECT id, name, status, reason, score, wave, play_seconds, submitted_ms,"
         " verified_seq, score, submitted_ms, id, day FROM games WHERE id = " +
         mark + "1";
}

std::optional<GameRecord> Storage::game(int64_t id) {
  std::optional<KeyedGame> kept = keyed_game(id);
  if (!kept) return std::nullopt;
  return std::move(kept->game);
}

std::optional<GameWithRank> Storage::game_with_rank(int64_t id) {
  std::optional<KeyedGame> kept = keyed_game(id);
  if (!kept) return std::nullopt;
  return GameWithRank{std::move(kept->game), kept->key ? place_of(*kept->key) : std::nullopt};
}

std::optional<int64_t> Storage::place_of(const VerifiedKey& key) {
  // Its place among every verified game there is now, not only those
  // before it.
  int64_t total = verdicts_known();
  std::lock_guard lock(board_mutex_);
  // The game's own verdict may be newer than the last one heard: with 41 known and key number 42,
  // the board is brought to 42 so that the game can be found on it.
  catch_up(std::max(total, key.number));
  std::optional<int64_t> place = board_.place(key.key);
  if (!place) return std::nullopt;
  return *place + 1;
}

std::unique_ptr<Storage> open_storage(const std::string& url, int connections) {
  // Only the path after "sqlite:" is passed on, while PostgreSQL gets the URL whole.
  if (url.starts_with("sqlite:")) return open_sqlite_storage(url.substr(7), connections);
  if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
    return open_postgres_storage(url, connections);
  }
  throw StorageError("not a database URL (sqlite:PATH or postgresql://...): " + url);
}

// Only absolute paths from the environment are used. A HOME of /home/a gives
// sqlite:/home/a/.local/share/zentharax-server/scores.db; with neither variable usable, the path
// is relative to the working directory.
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

// The division drops the milliseconds, so 1999 shows as 1970-01-01T00:00:01Z. gmtime_r fills this
// call's own struct, where gmtime would share one between threads.
std::string utc_date(int64_t ms) {
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}
