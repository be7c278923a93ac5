// Live games' storage, on both engines: lines kept once whatever is sent
// again or at once, the refusals that keep nothing, and what every server
// on the database hears of them.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "server_test_support.h"
#include "storage.h"

namespace {

using Outcome = LiveAppended::Outcome;

// Runs the storage of live games through opening, appending, ending and abandoning, and checks
// both the answers and what is read back. The parameterised tests run on a new database per test,
// with run_sql used where time must seem to pass. Appending states the index of its first line,
// which is how resends and gaps are told apart. Listener tests collect announcements in a Hearing
// and wait for them with a bound. This value is a limit too large to be met, passed both as a
// game's bytes and as the games an address may have in play.
constexpr int64_t kRoom = int64_t{1} << 40;
// The key the games here are opened with. The refusal cases use one of the same length with other
// letters and one a character shorter, so both content and length are compared.
const std::string kKey = std::string(64, 'a');

// What a storage's listener heard, waited for with a bound.
class Hearing {
 public:
  // Records each announcement under the mutex and wakes the waiters, so the callback may run on
  // another thread than the test's.
  Storage::Heard hearer() {
    return [this](const std::string& channel, const std::string& payload) {
      std::lock_guard lock(mutex_);
      said_.emplace_back(channel, payload);
      changed_.notify_all();
    };
  }
  // Whether payload was heard on channel (after the count of earlier ones
  // that heard_since skips) within a generous bound.
  bool wait_for(const std::string& channel, const std::string& payload, size_t heard_since = 0) {
    std::unique_lock lock(mutex_);
    // The predicate searches the recorded list again at each wake, so an announcement that came
    // before this call counts too, unless heard_since skips it.
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
      for (size_t i = heard_since; i < said_.size(); ++i) {
        if (said_[i] == std::pair{channel, payload}) return true;
      }
      return false;
    });
  }
  // Taken before an action and handed to wait_for as heard_since, it keeps an equal, earlier
  // announcement from satisfying the wait.
  size_t count() {
    std::lock_guard lock(mutex_);
    return said_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, std::string>> said_;
};

// Sets only the text; lines that carry a reach or the final mark are pushed separately by the
// tests that need them.
std::vector<LiveLine> lines_of(std::initializer_list<const char*> texts) {
  std::vector<LiveLine> lines;
  for (const char* t : texts) lines.push_back({t});
  return lines;
}

class LiveStorageTest : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // The URL is kept because some tests open a second storage on the same database or change its
    // rows directly.
    url_ = new_database_url(GetParam());
    storage_ = open_storage(url_, 4);
  }
  int64_t open(const std::string& address = "192.0.2.1") {
    return storage_->open_live({"ANNA", kKey, address, std::nullopt}, kRoom);
  }

  std::string url_;
  std::unique_ptr<Storage> storage_;
};

TEST_P(LiveStorageTest, KeepsLinesInOrderAndReadsThemFromAnyIndex) {
  int64_t id = storage_->open_live({"ANNA", kKey, "192.0.2.1", 20000}, kRoom);
  ASSERT_GT(id, 0);
  std::optional<LiveGame> fresh = storage_->live_game(id);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->name, "ANNA");
  EXPECT_EQ(fresh->day, 20000);
  EXPECT_EQ(fresh->lines, 0);
  EXPECT_EQ(fresh->ended, LiveEnd::playing);
  EXPECT_GT(fresh->started_ms, 1700000000000);

  // Only "flush 60" carries a reach, and the game's polls become 60 from it.
  std::vector<LiveLine> first = lines_of({"header", "start", "entry 3"});
  first.push_back({"flush 60", 60});
  LiveAppended a = storage_->append_live(id, kKey, 0, first, kRoom);
  EXPECT_EQ(a.outcome, Outcome::kept);
  EXPECT_EQ(a.added, 4);
  EXPECT_EQ(a.game.lines, 4);
  EXPECT_EQ(a.game.polls, 60);
  // The text with a quote and SQL in it must come back unchanged, as data.
  std::vector<LiveLine> second = lines_of({"entry 70", "'; DROP TABLE live_lines; --"});
  second.push_back({"flush 90", 90});
  second.push_back({"final 95", 95, true});
  // The index 4 is the number of lines already kept, so this batch follows on without a gap or an
  // overlap.
  LiveAppended b = storage_->append_live(id, kKey, 4, second, kRoom);
  EXPECT_EQ(b.outcome, Outcome::kept);
  EXPECT_EQ(b.game.lines, 8);
  EXPECT_TRUE(b.game.complete);

  std::optional<LiveGame> kept = storage_->live_game(id);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->lines, 8);
  EXPECT_EQ(kept->polls, 95);
  EXPECT_TRUE(kept->complete);
  // The first batch takes 7 + 6 + 8 + 9 = 30 bytes and the second 9 + 29 + 9 + 9 = 56, which makes
  // 86.
  EXPECT_EQ(kept->bytes, 86);  // every line and its "\n"
  const std::vector<std::string> all = {
      "header", "start", "entry 3", "flush 60", "entry 70", "'; DROP TABLE live_lines; --", "flush 90", "final 95"};
  // Starting at 8, the count of lines, or beyond it gives an empty list and not an error. The min
  // keeps the test's own iterator within its vector.
  for (int64_t from : {0, 1, 3, 4, 5, 7, 8, 20}) {
    std::vector<std::string> expected(all.begin() + std::min<int64_t>(from, 8), all.end());
    EXPECT_EQ(storage_->live_lines(id, from), expected) << "from " << from;
  }
  EXPECT_TRUE(storage_->live_lines(id + 1, 0).empty());
}

// Each case posts to a game that has kept "a", "b", "c" and is still in
// play: what is kept, and what the game is after.
TEST_P(LiveStorageTest, KeepsEachLineOnceAndNothingOfWhatItRefuses) {
  struct Case {
    const char* what;
    int64_t from;
    std::vector<LiveLine> lines;
    std::string key;
    int64_t max_bytes;
    Outcome outcome;
    std::vector<std::string> kept;
  };
  const std::vector<std::string> abc = {"a", "b", "c"};
  // The three kept lines take 6 bytes with their newlines, and "d" and "e" add 4. A limit of 10 is
  // thus just enough, while 9 refuses the whole batch, not just "e". In the overlapping resend,
  // index 1 with three lines covers 1 to 3, and only index 3 is new.
  const std::vector<Case> cases = {
      {"the next lines", 3, lines_of({"d", "e"}), kKey, kRoom, Outcome::kept, {"a", "b", "c", "d", "e"}},
      {"a resend overlapping the kept", 1, lines_of({"b", "c", "d"}), kKey, kRoom, Outcome::kept, {"a", "b", "c", "d"}},
      {"a resend of kept lines alone", 0, lines_of({"a", "b"}), kKey, kRoom, Outcome::kept, abc},
      {"nothing at all", 3, {}, kKey, kRoom, Outcome::kept, abc},
      {"a gap", 4, lines_of({"e"}), kKey, kRoom, Outcome::gap, abc},
      {"another key", 3, lines_of({"d"}), std::string(64, 'b'), kRoom, Outcome::wrong_key, abc},
      {"a key cut short", 3, lines_of({"d"}), std::string(63, 'a'), kRoom, Outcome::wrong_key, abc},
      {"no key", 3, lines_of({"d"}), "", kRoom, Outcome::wrong_key, abc},
      {"past the game's bytes", 3, lines_of({"d", "e"}), kKey, 9, Outcome::too_big, abc},
      {"up to the game's bytes", 3, lines_of({"d", "e"}), kKey, 10, Outcome::kept, {"a", "b", "c", "d", "e"}},
  };
  for (const Case& c : cases) {
    // A new game for each case, so that what one case keeps can't change the next.
    int64_t id = open();
    ASSERT_EQ(storage_->append_live(id, kKey, 0, lines_of({"a", "b", "c"}), kRoom).outcome, Outcome::kept);
    LiveAppended done = storage_->append_live(id, c.key, c.from, c.lines, c.max_bytes);
    EXPECT_EQ(done.outcome, c.outcome) << c.what;
    EXPECT_EQ(storage_->live_lines(id, 0), c.kept) << c.what;
    // A refusal also reports the game's present line count, 3 here, with nothing added.
    EXPECT_EQ(done.game.lines, static_cast<int64_t>(c.kept.size())) << c.what;
    EXPECT_EQ(done.added, static_cast<int64_t>(c.kept.size() - abc.size())) << c.what;
    EXPECT_EQ(storage_->live_game(id)->lines, static_cast<int64_t>(c.kept.size())) << c.what;
  }
  EXPECT_EQ(storage_->append_live(999999, kKey, 0, lines_of({"a"}), kRoom).outcome, Outcome::unknown);
}

TEST_P(LiveStorageTest, AnEndedGameOrOneWithItsFinalLineKeepsNoMore) {
  int64_t finished = open();
  std::vector<LiveLine> to_the_end = lines_of({"header"});
  to_the_end.push_back({"final 10", 10, true});
  storage_->append_live(finished, kKey, 0, to_the_end, kRoom);
  // The game has its final line but hasn't been ended yet, so the refusal is after_final; once
  // end_live has run, the same post gets ended instead.
  EXPECT_EQ(storage_->append_live(finished, kKey, 2, lines_of({"more"}), kRoom).outcome, Outcome::after_final);
  // Lines already kept are accepted again even after the final one, so a client that missed the
  // answer can resend its last batch.
  EXPECT_EQ(storage_->append_live(finished, kKey, 0, to_the_end, kRoom).outcome, Outcome::kept)
      << "the final batch sent again";
  EXPECT_TRUE(storage_->end_live(finished, LiveEnd::finished, 42));
  EXPECT_FALSE(storage_->end_live(finished, LiveEnd::abandoned, 0)) << "a game ends once";
  std::optional<LiveGame> ended = storage_->live_game(finished);
  // The refused second end must not have replaced the first one's reason or game number.
  EXPECT_EQ(ended->ended, LiveEnd::finished);
  EXPECT_EQ(ended->game, 42);
  // The answer to a late post still carries the game number 42 given at the end.
  LiveAppended after = storage_->append_live(finished, kKey, 2, lines_of({"more"}), kRoom);
  EXPECT_EQ(after.outcome, Outcome::ended);
  EXPECT_EQ(after.game.lines, 2);
  EXPECT_EQ(after.game.game, 42);
  // The key is checked before the ended state; otherwise this post would get ended as its outcome.
  EXPECT_EQ(storage_->append_live(finished, std::string(64, 'b'), 2, lines_of({"more"}), kRoom).outcome,
            Outcome::wrong_key)
      << "an ended game tells nothing to another key";
  EXPECT_EQ(storage_->live_lines(finished, 0), (std::vector<std::string>{"header", "final 10"}));
}

// Requests that race with the same lines (a client resending while its
// first request is still being kept) keep each line once.
TEST_P(LiveStorageTest, LinesSentAtOnceFromManyServersAreKeptOnce) {
  constexpr int kServers = 4;
  constexpr int kBatches = 25;
  int64_t id = open();
  std::vector<std::thread> servers;
  servers.reserve(kServers);
  for (int s = 0; s < kServers; ++s) {
    servers.emplace_back([&] {
      // Each thread opens its own storage, as a separate server would, so the threads are kept
      // apart only by the database.
      auto mine = open_storage(url_, 1);
      for (int b = 0; b < kBatches; ++b) {
        std::vector<LiveLine> lines(3);
        for (int i = 0; i < 3; ++i) lines[static_cast<size_t>(i)].text = "line " + std::to_string(b * 2 + i);
        // Overlapping batches: each starts one line before the last one's end.
        EXPECT_EQ(mine->append_live(id, kKey, b * 2, lines, kRoom).outcome, Outcome::kept);
      }
    });
  }
  for (std::thread& t : servers) t.join();
  std::vector<std::string> lines = storage_->live_lines(id, 0);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kBatches * 2 + 1));
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], "line " + std::to_string(i));
}

TEST_P(LiveStorageTest, GamesInPlayAreListedNewestFirstAndBoundedPerAddress) {
  EXPECT_GT(storage_->open_live({"A", kKey, "198.51.100.7", std::nullopt}, 2), 0);
  int64_t second = storage_->open_live({"B", kKey, "198.51.100.7", std::nullopt}, 2);
  EXPECT_GT(second, 0);
  // An id of 0 means the game was refused. The limit counts games of the same address only, so the
  // next one, from another address, is let in.
  EXPECT_EQ(storage_->open_live({"C", kKey, "198.51.100.7", std::nullopt}, 2), 0) << "two in play already";
  int64_t elsewhere = storage_->open_live({"D", kKey, "198.51.100.8", std::nullopt}, 2);
  EXPECT_GT(elsewhere, 0);
  std::vector<LiveGame> playing = storage_->live_games_in_play(10);
  ASSERT_EQ(playing.size(), 3u);
  EXPECT_EQ(playing[0].name, "D");
  EXPECT_EQ(playing[2].name, "A");
  // The argument bounds how many games are listed.
  EXPECT_EQ(storage_->live_games_in_play(1).size(), 1u);

  EXPECT_TRUE(storage_->end_live(second, LiveEnd::abandoned, 0));
  EXPECT_GT(storage_->open_live({"E", kKey, "198.51.100.7", std::nullopt}, 2), 0) << "an ended game makes room";
  std::set<std::string> names;
  for (const LiveGame& g : storage_->live_games_in_play(10)) names.insert(g.name);
  EXPECT_EQ(names, (std::set<std::string>{"A", "D", "E"}));
}

TEST_P(LiveStorageTest, OnlyGamesIdleLongerThanTheBoundAreAbandoned) {
  int64_t idle = open();
  int64_t busy = open();
  storage_->append_live(idle, kKey, 0, lines_of({"header"}), kRoom);
  // As if it kept its last line ten minutes ago.
  run_sql(url_, "UPDATE live_games SET last_ms = last_ms - 600000 WHERE id = " + std::to_string(idle));
  // This game's last line is new, well within the 60000 ms bound, while the other's was moved back
  // by 600000 ms.
  storage_->append_live(busy, kKey, 0, lines_of({"header"}), kRoom);
  EXPECT_EQ(storage_->abandon_idle_live(60000), std::vector<int64_t>{idle});
  EXPECT_EQ(storage_->live_game(idle)->ended, LiveEnd::abandoned);
  EXPECT_EQ(storage_->live_game(busy)->ended, LiveEnd::playing);
  EXPECT_TRUE(storage_->abandon_idle_live(60000).empty()) << "abandoned once";
}

TEST_P(LiveStorageTest, KeptLinesOutliveTheStorage) {
  int64_t id = open();
  storage_->append_live(id, kKey, 0, lines_of({"header", "start"}), kRoom);
  // Closes the storage, so what the next one reads must come from the database and not from
  // memory.
  storage_.reset();
  auto again = open_storage(url_, 1);
  EXPECT_EQ(again->live_lines(id, 0), (std::vector<std::string>{"header", "start"}));
  EXPECT_EQ(again->append_live(id, kKey, 2, lines_of({"entry"}), kRoom).game.lines, 3);
}

// A server hears the lines kept and the games ended; on PostgreSQL, those
// of every server on the database.
TEST_P(LiveStorageTest, EveryServerHearsLinesKeptAndGamesEnded) {
  Hearing heard;
  storage_->listen(heard.hearer());
  // On PostgreSQL a second storage does the writing, so what is heard has crossed between servers.
  // On SQLite the listening storage writes too.
  std::unique_ptr<Storage> writer = GetParam() == "postgresql" ? open_storage(url_, 1) : nullptr;
  Storage& writes = writer ? *writer : *storage_;
  if (writer) {
    // The empty channel and payload say that listening has begun. Without this wait the first
    // writes could be made before the listener is there to hear them.
    ASSERT_TRUE(heard.wait_for("", "")) << "said once it listens";
  }
  int64_t id = writes.open_live({"ANNA", kKey, "192.0.2.1", std::nullopt}, kRoom);
  writes.append_live(id, kKey, 0, lines_of({"header", "start"}), kRoom);
  // The payload is the game's id and its line count after the append.
  EXPECT_TRUE(heard.wait_for(kLiveChannel, std::to_string(id) + " 2"));
  // The gap and the resend below keep nothing, so only the append of "entry" may add to this
  // count. Waiting for its " 3" first gives any wrong announcement of the earlier two time to show
  // up.
  size_t before = heard.count();
  writes.append_live(id, kKey, 5, lines_of({"gap"}), kRoom);
  writes.append_live(id, kKey, 0, lines_of({"header"}), kRoom);
  writes.append_live(id, kKey, 2, lines_of({"entry"}), kRoom);
  EXPECT_TRUE(heard.wait_for(kLiveChannel, std::to_string(id) + " 3", before));
  EXPECT_EQ(heard.count(), before + 1) << "what kept nothing is not said";
  writes.end_live(id, LiveEnd::finished, 7);
  EXPECT_TRUE(heard.wait_for(kLiveChannel, std::to_string(id) + " ended"));
  // This game never gets a line, so its idle time runs from its opening.
  int64_t idle = writes.open_live({"BEN", kKey, "192.0.2.1", std::nullopt}, kRoom);
  run_sql(url_, "UPDATE live_games SET last_ms = last_ms - 600000 WHERE id = " + std::to_string(idle));
  ASSERT_EQ(writes.abandon_idle_live(60000), std::vector<int64_t>{idle});
  EXPECT_TRUE(heard.wait_for(kLiveChannel, std::to_string(idle) + " ended")) << "abandoned";
}

// The listener's connection cut from the database's side: it connects
// again, says that anything may have been missed, and hears on.
TEST(LiveListener, HearsOnAfterItsConnectionIsCut) {
  std::string url = new_database_url("postgresql");
  auto storage = open_storage(url, 1);
  Hearing heard;
  storage->listen(heard.hearer());
  ASSERT_TRUE(heard.wait_for("", ""));
  // Marks the first "listening" announcement as already heard, so the wait after the cut needs a
  // second one.
  size_t before = heard.count();
  // Picks the listener's connection by its application name, and only in this database, so the
  // storage's other connections and other tests' listeners stay up.
  run_sql(url,
          "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = 'zentharax-server listener'"
          " AND datname = current_database()");
  ASSERT_TRUE(heard.wait_for("", "", before));
  int64_t id = storage->open_live({"ANNA", kKey, "192.0.2.1", std::nullopt}, kRoom);
  storage->append_live(id, kKey, 0, lines_of({"header"}), kRoom);
  EXPECT_TRUE(heard.wait_for(kLiveChannel, std::to_string(id) + " 1", before));
}

// The engine's name is both the parameter given to new_database_url and the suffix of each test's
// name.
INSTANTIATE_TEST_SUITE_P(Engines, LiveStorageTest, testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
