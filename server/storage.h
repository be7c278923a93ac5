// Where the server keeps submitted games: one small interface, two engines
// (SQLite for one machine, PostgreSQL for many), chosen by a URL.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "board_index.h"

// The database cannot be reached or refused the work: the client may try
// again (503), nothing it was told was accepted is lost.
class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// error: the verifier could not judge the game (it failed, not the game);
// no verdict, and the game is queued again when it is sent again.
enum class GameStatus { queued, verified, rejected, error };
const char* status_name(GameStatus status);
GameStatus status_from_name(std::string_view name);

struct GameRecord {
  int64_t id = 0;
  std::string name;
  GameStatus status = GameStatus::queued;
  std::string reason;
  int32_t score = 0;
  int32_t wave = 0;
  double play_seconds = 0;
  std::string submitted;  // UTC, YYYY-MM-DDTHH:MM:SSZ
};

struct RankedGame {
  int64_t rank = 0;
  GameRecord game;
};

struct ScorePage {
  std::vector<RankedGame> entries;
  int64_t total = 0;
};

// A game sent in, as it is to be kept.
struct NewGame {
  std::string name;
  std::string content_hash;
  std::string replay;
  std::string address;  // the sender's, kept only while the game waits
  // The daily challenge's day (days since 1970) whose world it plays, if any.
  std::optional<int32_t> day = std::nullopt;
};

// How many games may wait for a verdict: from one address, and in all.
struct QueueBounds {
  int64_t per_address = 32;
  int64_t total = 2000;
};

struct Submitted {
  int64_t id = 0;              // none (0) when the queue is full
  bool already_there = false;  // the same game was submitted before
  enum class Full { no, address, queue } full = Full::no;
};

// A queued game a worker holds until lease_until; token tells its claim from
// a later one of the same game.
struct Job {
  int64_t id = 0;
  int64_t token = 0;
  std::string replay;
};

struct VerifiedResult {
  bool verified = false;
  std::string reason;
  int32_t score = 0;
  int32_t wave = 0;
  double play_seconds = 0;
  // No verdict: the verifier failed (killed from outside, unable to run),
  // and reason says how.
  bool verifier_failed = false;
};
// The status a result gives its game.
GameStatus status_of(const VerifiedResult& result);

// A verified game's place on the board, and the number its verdict has in
// the order verdicts were committed (1, 2, 3, ... with no gaps).
struct VerifiedKey {
  int64_t number = 0;
  BoardKey key;
  std::optional<int32_t> day = std::nullopt;  // the daily challenge's, if it is one's game
};

// A live game: a game in play whose lines are kept as they come, and
// handed to its watchers.
enum class LiveEnd { playing, finished, abandoned };
const char* live_end_name(LiveEnd end);  // "" while playing

struct LiveGame {
  int64_t id = 0;
  std::string name;
  std::optional<int32_t> day = std::nullopt;  // the daily challenge's it means to play
  int64_t started_ms = 0;
  int64_t lines = 0;      // kept: the index the next line has
  int64_t bytes = 0;      // of the lines kept, each with its "\n"
  int32_t polls = 0;      // the polls its lines are complete to
  bool complete = false;  // its final line is kept
  LiveEnd ended = LiveEnd::playing;
  int64_t game = 0;  // the board's id of the game it became, once submitted
};

struct NewLiveGame {
  std::string name;
  std::string key_hash;  // SHA-256 of the key, hex: the key itself is never kept
  std::string address;
  std::optional<int32_t> day = std::nullopt;
};

// One line posted to a live game, without its "\n".
struct LiveLine {
  std::string text;
  std::optional<int32_t> reach = std::nullopt;  // the polls a flush or final line completes
  bool final = false;
};

struct LiveAppended {
  enum class Outcome { kept, unknown, wrong_key, ended, gap, after_final, too_big } outcome = Outcome::kept;
  LiveGame game{};    // as it is now: game.lines is the count acknowledged
  int64_t added = 0;  // the lines this call kept (those before game.lines - added were kept before)
};

// What every server on the database hears of another's writes: the
// channels, and what is said on each.
constexpr const char* kLiveChannel = "zx_live";         // "ID COUNT" when lines are kept, "ID ended" at the end
constexpr const char* kVerdictChannel = "zx_verdicts";  // a verified game's verdict number, once committed
const std::vector<std::string>& heard_channels();

struct GameWithRank {
  GameRecord game;
  std::optional<int64_t> rank;  // none unless it is verified
};

struct KeyedGame {
  GameRecord game;
  std::optional<VerifiedKey> key = std::nullopt;  // none unless it is verified
};

class Storage {
 public:
  virtual ~Storage() = default;
  // Every call may throw StorageError. A game already there is that game
  // (queued again if its verifier failed); a new one is queued if the
  // bounds leave room, behind the games its address has waiting: the queue
  // is taken in turns, each address one game a turn, oldest first.
  virtual Submitted submit(const NewGame& game, const QueueBounds& bounds) = 0;
  std::optional<GameRecord> game(int64_t id);
  // A game and its place on the board (1 is the best; none unless it is
  // verified), from one read of the database: the place comes from the
  // order in memory.
  std::optional<GameWithRank> game_with_rank(int64_t id);
  virtual std::optional<std::string> replay(int64_t id) = 0;
  // Verified games, best first, ties to the earlier: the page from the
  // board's order held in memory, brought up to date first.
  ScorePage scores(int64_t limit, int64_t offset);
  // How many games are verified: verified games never change or go, so
  // the board is the same for exactly as long as this count is.
  virtual int64_t verified_total() = 0;
  // The number of the newest verdict the board must show (the count of
  // verified games): while every verdict is heard, the newest heard, with
  // no question to the database; else verified_total().
  int64_t verdicts_known();
  // What the board learns of what this storage hears (listen): a verdict
  // on kVerdictChannel, and "" (read the count afresh once).
  void board_heard(const std::string& channel, const std::string& payload);
  // The next queued game in turn no live lease holds, leased for lease_ms.
  virtual std::optional<Job> claim(int64_t lease_ms) = 0;
  // The verdict, if the lease is still this job's: false when another
  // worker claimed the game since (this one's lease ran out).
  virtual bool finish(const Job& job, const VerifiedResult& result) = 0;
  // The schema version the database is at.
  virtual int schema_version() = 0;
  // The daily challenge's secret, one for every server on the database: the
  // one kept, else made kept (the first server to keep one wins).
  virtual std::string daily_secret(const std::string& made) = 0;
  // The verified games of one day, best first, ties to the earlier: the
  // page from that day's order held in memory, as the main board's.
  ScorePage daily_scores(int32_t day, int64_t limit, int64_t offset);
  // Each name's best game of the day, in the same order.
  virtual ScorePage daily_best_of_names(int32_t day, int64_t limit, int64_t offset) = 0;

  // What every server on this database hears of another's writes
  // (PostgreSQL NOTIFY; SQLite: this process's own). heard runs on a thread
  // of the storage's; after a lost connection it is called with channel ""
  // (anything may have been missed: read afresh). Set once, before serving.
  using Heard = std::function<void(const std::string& channel, const std::string& payload)>;
  virtual void listen(Heard heard) = 0;

  // A new live game's id, or 0 when its address has per_address games in
  // play already.
  virtual int64_t open_live(const NewLiveGame& game, int64_t per_address) = 0;
  // Keeps lines from index from on, in one transaction with the key's
  // check, so that no line is ever kept twice: those below the count kept
  // are skipped, a gap above it keeps nothing (gap), and so does a game
  // whose lines would pass max_bytes (too_big). Announced on kLiveChannel.
  virtual LiveAppended append_live(int64_t id, const std::string& key_hash, int64_t from,
                                   const std::vector<LiveLine>& lines, int64_t max_bytes) = 0;
  virtual std::optional<LiveGame> live_game(int64_t id) = 0;
  // The kept lines from index from on, each without its "\n".
  virtual std::vector<std::string> live_lines(int64_t id, int64_t from) = 0;
  // The games in play, newest first, at most most of them.
  virtual std::vector<LiveGame> live_games_in_play(int64_t most) = 0;
  // Ends a game in play (game: the board's id, if it became one); false if
  // it had ended already. Announced on kLiveChannel.
  virtual bool end_live(int64_t id, LiveEnd why, int64_t game) = 0;
  // Ends as abandoned every game in play that kept nothing for idle_ms;
  // their ids. Each is announced on kLiveChannel.
  virtual std::vector<int64_t> abandon_idle_live(int64_t idle_ms) = 0;

 protected:
  // Whether every verdict any writer commits is heard now (listening, and
  // connected), so that the count heard may stand for the database's.
  virtual bool hears_every_verdict() = 0;
  // Verified games numbered past after, in their numbers' order, at most
  // most of them.
  virtual std::vector<VerifiedKey> verified_after(int64_t after, int64_t most) = 0;
  // A game as kept, with its key if it is verified.
  virtual std::optional<KeyedGame> keyed_game(int64_t id) = 0;
  // The games of these ids that there are, in any order.
  virtual std::vector<GameRecord> games(const std::vector<int64_t>& ids) = 0;

 private:
  // Learns the verdicts numbered up to at least number (all there are when
  // fewer); under board_mutex_.
  void catch_up(int64_t number);
  // A page of the main board, or of a day's.
  ScorePage board_page(std::optional<int32_t> day, int64_t limit, int64_t offset);
  // A verified game's place on the main board, from 1.
  std::optional<int64_t> place_of(const VerifiedKey& key);

  std::mutex board_mutex_;
  BoardIndex board_;
  std::map<int32_t, BoardIndex> days_;      // each daily challenge's board
  int64_t board_number_ = 0;                // the last verdict's number that board_ holds
  std::atomic<int64_t> verdicts_heard_{0};  // the newest verdict's number heard or read
  std::atomic<bool> read_afresh_{true};     // anything may have been missed since the count was read
};

// sqlite:PATH or postgresql://... (the libpq form); migrates the schema to
// this program's version. Throws StorageError with a readable reason.
std::unique_ptr<Storage> open_storage(const std::string& url, int connections);

// sqlite: under $XDG_DATA_HOME/zentharax-server (else ~/.local/share/...).
std::string default_database_url();

// The two engines' statements of each name's best games of a day (day,
// limit, offset) and of their count (day), with parameters written mark1,
// mark2, mark3.
std::string daily_best_sql(const std::string& mark);
std::string daily_names_sql(const std::string& mark);
// The verified games numbered after mark1, at most mark2 of them, in their
// numbers' order: the keys the board's order learns new verdicts by.
std::string verified_after_sql(const std::string& mark);
// A game's record (id, name, status, reason, score, wave, play_seconds,
// submitted_ms), then from column kKeyColumn its key as verified_after_sql
// reads it (verified_seq 0: not verified); the id is mark1.
std::string keyed_game_sql(const std::string& mark);
constexpr int kKeyColumn = 8;

// What append_live keeps of lines posted from index from to a game as kept
// (key_matches: the key's hash is the game's), and the game once they are.
struct LiveBatch {
  LiveAppended::Outcome outcome = LiveAppended::Outcome::kept;
  size_t skipped = 0;  // lines posted that were kept before
  int64_t count = 0;   // lines to keep
  std::string text;    // those lines, each with its "\n"
  LiveGame after;
};
LiveBatch live_batch(const LiveGame& kept, bool key_matches, int64_t from, const std::vector<LiveLine>& lines,
                     int64_t max_bytes);
// A live game's columns as both engines read them, in LiveGame's order.
constexpr const char* kLiveGameColumns = "id, name, day, started_ms, lines, bytes, polls, complete, ended, game";
LiveEnd live_end_from_name(std::string_view name);
// The batches of a live game (mark1) that hold lines from index mark2 on,
// in order: their first index and text, cut by split_live_lines.
std::string live_lines_sql(const std::string& mark);
// A batch's lines from index from on, appended to lines.
void split_live_lines(int64_t first, std::string_view text, int64_t from, std::vector<std::string>& lines);

// Whether a key's hash is the one kept, in a time that does not tell how
// much of it matched.
bool same_key_hash(const std::string& given, const std::string& kept);

// Milliseconds since 1970 as the submitted field shows them.
std::string utc_date(int64_t ms);
