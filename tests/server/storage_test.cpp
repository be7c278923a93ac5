// Every storage behaviour, on both engines.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>

#include "replay/replay_file.h"
#include "schema.h"
#include "server_test_support.h"
#include "state/game_state.h"
#include "storage.h"
#include "submission.h"
#include "verification.h"

namespace {

using nlohmann::json;

// The parameter is the engine's name, and SetUp gives each test a new database of that engine.
// url_ is kept beside the open storage so that a test can close it and open the same database
// again, or open further storages on it as other servers would.
class StorageTest : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    url_ = new_database_url(GetParam());
    storage_ = open_storage(url_, 2);
  }
  // Wave 2 and 61.5 seconds are fixed here because the ranking test reads them back from the
  // board.
  VerifiedResult verified(int32_t score) { return {true, "", score, 2, 61.5}; }
  // A game from one address, with room for any number.
  Submitted submit(const std::string& name, const std::string& hash, const std::string& replay) {
    return storage_->submit({name, hash, replay, "192.0.2.1"}, kRoomForAll);
  }
  // The hash is made from the name, so games sent this way are distinct as long as their names
  // are.
  Submitted submit_from(const std::string& name, const std::string& address) {
    return storage_->submit({name, "hash-" + name, "r", address}, kRoomForAll);
  }
  static constexpr QueueBounds kRoomForAll{int64_t{1} << 40, int64_t{1} << 40};
  // Submits and verifies a game of that score; its id.
  int64_t ranked(const std::string& name, int32_t score) {
    // Name and score together make the hash, so one name may be ranked with several scores. The
    // claim must return this very game, which means nothing else may be waiting when ranked is
    // called.
    int64_t id = submit(name, "hash-" + name + std::to_string(score), "replay").id;
    std::optional<Job> job = storage_->claim(60000);
    EXPECT_TRUE(job && job->id == id);
    EXPECT_TRUE(storage_->finish(*job, verified(score)));
    return id;
  }

  std::string url_;
  std::unique_ptr<Storage> storage_;
};

TEST_P(StorageTest, MigratesOnceAndKeepsTheDataWhenOpenedAgain) {
  EXPECT_EQ(storage_->schema_version(), latest_schema_version());
  int64_t id = submit("ANNA", "h1", "body").id;
  // The first storage is closed before the second opens, so what is read below comes from the
  // database and not from anything the first one held.
  storage_.reset();
  auto again = open_storage(url_, 1);
  EXPECT_EQ(again->schema_version(), latest_schema_version());
  ASSERT_TRUE(again->game(id));
  EXPECT_EQ(again->game(id)->name, "ANNA");
}

// A database made by the first version of the schema, with a game in each
// state, is brought up to date with its games and their count.
TEST_P(StorageTest, AnOlderDatabaseIsMigratedWithItsGames) {
  // A second database is needed because SetUp has already brought the one at url_ up to date.
  std::string old_url = new_database_url(GetParam());
  const std::vector<Migration>& steps = GetParam() == "sqlite" ? sqlite_migrations() : postgres_migrations();
  std::string v1 = "CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (1);";
  // Running only the first migration by hand, with version 1 recorded, leaves open_storage to
  // apply the later steps to tables that already hold rows.
  for (const std::string& sql : steps.front().statements) v1 += sql + ";";
  v1 +=
      "INSERT INTO games (content_hash, name, replay, status, score, submitted_ms) VALUES"
      " ('a', 'A', '', 'verified', 500, 1), ('b', 'B', '', 'rejected', 0, 2), ('c', 'C', '', 'queued', 0, 3),"
      " ('d', 'D', '', 'verified', 700, 4);";
  run_sql(old_url, v1);
  auto migrated = open_storage(old_url, 1);
  EXPECT_EQ(migrated->schema_version(), latest_schema_version());
  // Of the four rows only A with 500 and D with 700 are verified, so the total is 2 and D leads. C
  // is the one still queued; its verdict of 600 puts it between them, at index 1, and raises the
  // total to 3.
  ScorePage page = migrated->scores(10, 0);
  EXPECT_EQ(page.total, 2);
  ASSERT_EQ(page.entries.size(), 2u);
  EXPECT_EQ(page.entries[0].game.name, "D");
  std::optional<Job> queued = migrated->claim(60000);
  ASSERT_TRUE(queued);
  EXPECT_TRUE(migrated->finish(*queued, verified(600)));
  EXPECT_EQ(migrated->scores(10, 0).total, 3);
  EXPECT_EQ(migrated->scores(10, 0).entries[1].game.name, "C");
}

TEST_P(StorageTest, TheSameContentIsOneGame) {
  // The hash alone decides what is the same game. BERT's copy gets ANNA's id and leaves her name
  // on it, while the third submission has the same name and body but another hash and becomes a
  // new game.
  Submitted first = submit("ANNA", "same", "body");
  Submitted second = submit("BERT", "same", "body");
  Submitted other = submit("ANNA", "other", "body");
  EXPECT_FALSE(first.already_there);
  EXPECT_TRUE(second.already_there);
  EXPECT_EQ(second.id, first.id);
  EXPECT_NE(other.id, first.id);
  EXPECT_EQ(storage_->game(first.id)->name, "ANNA");
}

TEST_P(StorageTest, KeepsEveryByteAndNameAsGiven) {
  static const char kBytes[] = "zentharax\0\xff\x80 '; DROP TABLE games; --\n";
  // The length is given because the bytes hold a NUL: built from the pointer alone, the string
  // would end after \"zentharax\". The 1 taken off is the literal's own terminator.
  std::string bytes(kBytes, sizeof kBytes - 1);
  std::string name = "x'); DELETE --";
  int64_t id = submit(name, "h", bytes).id;
  EXPECT_EQ(storage_->replay(id), bytes);
  EXPECT_EQ(storage_->game(id)->name, name);
  EXPECT_EQ(storage_->game(id)->status, GameStatus::queued);
  // An id that was never given out yields an empty result from both lookups, not an exception.
  EXPECT_FALSE(storage_->game(id + 1));
  EXPECT_FALSE(storage_->replay(id + 1));
}

TEST_P(StorageTest, RanksVerifiedGamesBestFirstTiesToTheEarlier) {
  // Each call submits and finishes its game before the next begins, so TIE1 has a smaller id than
  // TIE2 and must stand above it at the same score.
  int64_t low = ranked("LOW", 100);
  int64_t first_tie = ranked("TIE1", 500);
  int64_t second_tie = ranked("TIE2", 500);
  int64_t best = ranked("BEST", 900);
  // The rejected game is sent before the waiting one from the same address, so the claim below is
  // sure to take it. Neither may count in the totals that follow.
  int64_t bad = submit("BAD", "rejected-one", "r").id;
  int64_t waiting = submit("WAITING", "queued-one", "r").id;
  std::optional<Job> job = storage_->claim(60000);
  ASSERT_TRUE(job && job->id == bad);
  storage_->finish(*job, {false, "forged", 0, 0, 0});

  ScorePage all = storage_->scores(10, 0);
  EXPECT_EQ(all.total, 4);
  ASSERT_EQ(all.entries.size(), 4u);
  std::vector<int64_t> order;
  for (const RankedGame& r : all.entries) order.push_back(r.game.id);
  EXPECT_EQ(order, (std::vector<int64_t>{best, first_tie, second_tie, low}));
  EXPECT_EQ(all.entries[0].rank, 1);
  EXPECT_EQ(all.entries[3].rank, 4);
  EXPECT_EQ(all.entries[0].game.score, 900);
  EXPECT_EQ(all.entries[0].game.wave, 2);
  EXPECT_DOUBLE_EQ(all.entries[0].game.play_seconds, 61.5);
  EXPECT_EQ(all.entries[0].game.submitted.size(), 20u);  // 2026-01-02T03:04:05Z

  // The arguments are the page size and the offset. Skipping one entry leaves out BEST, so the
  // page holds the two ties and its first rank is 2, counted on the whole board and not from the
  // page's start.
  ScorePage middle = storage_->scores(2, 1);
  EXPECT_EQ(middle.total, 4);
  ASSERT_EQ(middle.entries.size(), 2u);
  EXPECT_EQ(middle.entries[0].rank, 2);
  EXPECT_EQ(middle.entries[0].game.id, first_tie);
  EXPECT_EQ(middle.entries[1].game.id, second_tie);
  // A page past the end is empty but still tells the full total.
  ScorePage beyond = storage_->scores(10, 10);
  EXPECT_TRUE(beyond.entries.empty());
  EXPECT_EQ(beyond.total, 4);
  EXPECT_EQ(storage_->game(bad)->reason, "forged");
  EXPECT_EQ(storage_->game(bad)->status, GameStatus::rejected);

  // Each game's own rank is its place on the board, ties included.
  for (const RankedGame& r : all.entries) {
    std::optional<GameWithRank> g = storage_->game_with_rank(r.game.id);
    ASSERT_TRUE(g) << r.game.name;
    EXPECT_EQ(g->game.name, r.game.name);
    EXPECT_EQ(g->rank, r.rank) << r.game.name;
  }
  // A rejected or queued game is found but has no rank; an id with no game gives no result at all.
  // waiting was the last one submitted, so the id after it is free.
  for (int64_t unranked : {bad, waiting}) EXPECT_FALSE(storage_->game_with_rank(unranked)->rank) << unranked;
  EXPECT_FALSE(storage_->game_with_rank(waiting + 1)) << "no such game";
  EXPECT_EQ(storage_->verified_total(), 4);
}

TEST_P(StorageTest, AClaimHoldsAGameUntilItsLeaseRunsOut) {
  int64_t a = submit("A", "a", "ra").id;
  int64_t b = submit("B", "b", "rb").id;
  std::optional<Job> first = storage_->claim(60000);
  // Only this lease is short. The loop below waits about 10 seconds at most, well inside the first
  // game's 60 second lease, so b is the only game that can come back.
  std::optional<Job> second = storage_->claim(3000);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->id, a);
  EXPECT_EQ(first->replay, "ra");
  EXPECT_EQ(second->id, b);
  EXPECT_FALSE(storage_->claim(60000)) << "both are leased";

  // b's worker is gone: once its lease ran out, b is claimed again, and
  // only the new claim's verdict counts.
  std::optional<Job> again;
  for (int i = 0; i < 1000 && !again; ++i) {
    usleep(10000);
    again = storage_->claim(60000);
  }
  ASSERT_TRUE(again);
  EXPECT_EQ(again->id, b);
  EXPECT_NE(again->token, second->token);
  // The late worker still holds the old token, and its verdict must change nothing: the score read
  // below is the 2 given under the new claim, and the board counts one game.
  EXPECT_FALSE(storage_->finish(*second, verified(1)));
  EXPECT_TRUE(storage_->finish(*again, verified(2)));
  EXPECT_FALSE(storage_->finish(*again, verified(3))) << "a verdict is given once";
  EXPECT_EQ(storage_->game(b)->score, 2);
  EXPECT_EQ(storage_->scores(10, 0).total, 1);
}

// At most so many games wait from one address and in all; a copy of one
// waiting is still that game, and a verdict makes room.
TEST_P(StorageTest, TheQueueIsBoundedPerAddressAndInAll) {
  // Three games may wait for each address and five in all.
  QueueBounds bounds{3, 5};
  auto send = [&](const std::string& hash, const std::string& address) {
    return storage_->submit({"P", hash, "r", address}, bounds);
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(send("a" + std::to_string(i), "A").full, Submitted::Full::no) << i;
  Submitted over = send("a3", "A");
  EXPECT_EQ(over.full, Submitted::Full::address);
  EXPECT_EQ(over.id, 0);
  // A is at its limit here, yet the copy is answered with the game's id: a game already known is
  // not measured against the bounds.
  Submitted copy = send("a0", "A");
  EXPECT_TRUE(copy.already_there);
  EXPECT_GT(copy.id, 0);
  EXPECT_EQ(send("b0", "B").full, Submitted::Full::no);
  EXPECT_EQ(send("b1", "B").full, Submitted::Full::no);
  // C has nothing waiting, so the total alone refuses it: three from A and two from B make five.
  EXPECT_EQ(send("c0", "C").full, Submitted::Full::queue) << "five wait in all";
  std::optional<Job> job = storage_->claim(60000);
  ASSERT_TRUE(job);
  ASSERT_TRUE(storage_->finish(*job, verified(10)));
  EXPECT_EQ(send("c0", "C").full, Submitted::Full::no) << "a verdict made room";
  // The verdict went to A's oldest game, so A has only two waiting and its own limit would let
  // this one in. The total is back at five (a1, a2, b0, b1, c0), so the refusal names the queue
  // and not the address.
  EXPECT_EQ(send("a3", "A").full, Submitted::Full::queue);
  EXPECT_FALSE(storage_->game(over.id)) << "nothing kept of what was refused";
}

// The queue is taken in turns: each address one game a turn, its oldest
// first; an address that comes later joins at the turn the queue is at.
TEST_P(StorageTest, TheQueueIsTakenInTurnsOverAddressesOldestFirst) {
  std::map<int64_t, std::string> names;
  auto send = [&](const std::string& name, const std::string& address) {
    int64_t id = submit_from(name, address).id;
    names[id] = name;
  };
  // Each claimed game gets its verdict at once, so it leaves the queue and the next call moves on.
  // An empty queue shows up as \"none\" in the order instead of ending the test.
  auto next = [&] {
    std::optional<Job> job = storage_->claim(60000);
    if (!job) return std::string("none");
    storage_->finish(*job, {false, "forged", 0, 0, 0});
    return names[job->id];
  };
  for (const char* name : {"a1", "a2", "a3", "a4", "a5"}) send(name, "A");
  send("b1", "B");
  send("b2", "B");
  send("c1", "C");
  std::vector<std::string> order;
  order.reserve(10);
  for (int i = 0; i < 3; ++i) order.push_back(next());
  // The first turn (a1, b1, c1) is over when D arrives, so d1 joins the second turn behind a2 and
  // b2, and d2 the third behind a3. Were D placed at the first turn, d1 would come before a2;
  // placed behind everything, it would come after a5.
  send("d1", "D");
  send("d2", "D");
  for (int i = 0; i < 7; ++i) order.push_back(next());
  EXPECT_EQ(order, (std::vector<std::string>{"a1", "b1", "c1", "a2", "b2", "d1", "a3", "d2", "a4", "a5"}));
}

// Verdicts given at once by several workers, each with a storage of its
// own, while another server reads the board as they come: it learns every
// one, in the board's order (each verdict's number is taken in commit order,
// so none is passed over).
TEST_P(StorageTest, ABoardReadWhileVerdictsComeLearnsEachOfThem) {
  constexpr int kWorkers = 4;
  constexpr int kEach = 40;
  // The lowest game, ranked by a server before the others come: its rank
  // asked there again is among them all.
  int64_t lowest = ranked("LOWEST", 0);
  auto early = open_storage(url_, 1);
  // Asking now makes this storage learn the board while it holds one game, so the question
  // repeated at the end shows whether it also learns what others added since.
  EXPECT_EQ(early->game_with_rank(lowest)->rank, 1);
  // The whole queue is filled before a worker starts. Four workers taking 40 games each use up
  // exactly these 160.
  for (int i = 0; i < kWorkers * kEach; ++i) submit("P", "game-" + std::to_string(i), "r");
  std::atomic<int> done{0};
  std::vector<std::thread> workers;
  workers.reserve(kWorkers);
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&] {
      auto mine = open_storage(url_, 1);
      for (int n = 0; n < kEach; ++n) {
        // The scores take five values from 100 to 500: id 3 gives 21 % 5 = 1 and so 200. With 160
        // games this makes large groups of equal scores, which only the id can put in order.
        std::optional<Job> job = mine->claim(60000);
        if (!job) break;
        // Many ties: the order needs every key.
        mine->finish(*job, verified(static_cast<int32_t>((job->id * 7) % 5) * 100 + 100));
      }
      // Counted after the loop, also when it was left early, because the reader below goes on
      // until all the workers have reported.
      ++done;
    });
  }
  auto reader = open_storage(url_, 1);
  while (done < kWorkers) reader->scores(10, 0);
  for (std::thread& t : workers) t.join();
  // The other scores are 100 or more and this one is 0, so with 160 games above it the rank is
  // 161.
  EXPECT_EQ(early->game_with_rank(lowest)->rank, kWorkers * kEach + 1);
  ScorePage board = reader->scores(100, 60);
  EXPECT_EQ(board.total, kWorkers * kEach + 1);
  std::vector<RankedGame> all;
  // With 161 games the pages start at 0 and 100 and hold 100 and 61 entries.
  for (int64_t offset = 0; offset < board.total; offset += 100) {
    ScorePage page = reader->scores(100, offset);
    all.insert(all.end(), page.entries.begin(), page.entries.end());
  }
  ASSERT_EQ(all.size(), static_cast<size_t>(kWorkers * kEach + 1));
  // Each neighbour must be strictly lower, by score or else by a larger id, so a game listed twice
  // would fail here as well as one out of order.
  for (size_t i = 1; i < all.size(); ++i) {
    const GameRecord& a = all[i - 1].game;
    const GameRecord& b = all[i].game;
    EXPECT_TRUE(a.score > b.score || (a.score == b.score && a.id < b.id)) << i;
  }
  for (const RankedGame& r : all) ASSERT_EQ(reader->game_with_rank(r.game.id)->rank, r.rank) << r.game.id;
}

// A disk that fills up, under SQLite: while it is installed, every database
// opened writes through to the real files until its budget of bytes is
// spent, then each write is refused as a full disk refuses it, also a
// commit's.
class FillingDisk {
 public:
  // SQLite calls plain functions, so the budget and both VFS pointers are static and only one
  // FillingDisk may exist at a time. Each new one sets the budget afresh.
  explicit FillingDisk(int64_t bytes) {
    budget_ = bytes;
    real_ = sqlite3_vfs_find(nullptr);
    // The copy keeps the real VFS's functions for deleting, looking up paths, time and the like;
    // only opening is replaced.
    vfs_ = *real_;
    vfs_.zName = "filling-disk";
    // SQLite allocates this many bytes for each file it opens. The room after File is for the real
    // VFS's own file object, which open places at file + 1.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.xOpen = open;
    // The 1 makes this the default VFS, so a storage opened from now on uses it without knowing of
    // it. Connections already open keep the one they began with.
    sqlite3_vfs_register(&vfs_, 1);
  }
  FillingDisk(const FillingDisk&) = delete;
  FillingDisk& operator=(const FillingDisk&) = delete;
  // The real VFS becomes the default again before this one is taken out. Storages opened on the
  // filling disk must be closed by then, as their files still go through it.
  ~FillingDisk() {
    sqlite3_vfs_register(real_, 1);
    sqlite3_vfs_unregister(&vfs_);
  }

 private:
  struct File {
    // base has to be the first member: SQLite knows only the sqlite3_file pointer, and the casts
    // rely on both having the same address.
    sqlite3_file base;
    sqlite3_file* real;
  };
  static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* out_flags) {
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    int rc = real_->xOpen(real_, name, file->real, flags, out_flags);
    // A null pMethods tells SQLite that there is nothing to close, so a failed open must pass it
    // on from the real file.
    file->base.pMethods = file->real->pMethods ? &kMethods : nullptr;
    return rc;
  }
  static int write(sqlite3_file* f, const void* data, int size, sqlite3_int64 at) {
    // A write that does not fit is refused whole and costs nothing, so a smaller one may still
    // succeed later. The budget counts bytes written and not file size: writing a page again is
    // paid for again, and journals draw on the same sum.
    if (budget_ < size) return SQLITE_FULL;
    budget_ -= size;
    return real(f)->pMethods->xWrite(real(f), data, size, at);
  }

  static inline int64_t budget_ = 0;
  static inline sqlite3_vfs* real_ = nullptr;
  static inline sqlite3_vfs vfs_{};
  // Version 2 of the interface includes the shared memory methods, which write-ahead logging
  // needs. The two null entries belong to version 3, so SQLite does not call them.
  static constexpr sqlite3_io_methods kMethods = {
      2,
      [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
      [](sqlite3_file* f, void* d, int n, sqlite3_int64 at) { return real(f)->pMethods->xRead(real(f), d, n, at); },
      write,
      [](sqlite3_file* f, sqlite3_int64 n) { return real(f)->pMethods->xTruncate(real(f), n); },
      [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); },
      [](sqlite3_file* f, sqlite3_int64* n) { return real(f)->pMethods->xFileSize(real(f), n); },
      [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); },
      [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); },
      [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
      [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); },
      [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
      [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
      [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
      },
      [](sqlite3_file* f, int offset, int n, int flags) {
        return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
      },
      [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
      [](sqlite3_file* f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); },
      nullptr,
      nullptr,
  };
};

// A database that refuses writes part way: SQLite's disk full,
// PostgreSQL's table refusing them as a full disk does. A refused
// submission is an error, never an id; every id given out is there after.
TEST_P(StorageTest, AFullDatabaseRefusesAndLosesNothingItAcknowledged) {
  bool sqlite = GetParam() == "sqlite";
  std::vector<int64_t> acknowledged;
  std::unique_ptr<FillingDisk> disk;
  if (sqlite) {
    // The storage from SetUp was opened on the real disk, so it is closed and opened again for its
    // writes to be counted.
    storage_.reset();
    disk = std::make_unique<FillingDisk>(200000);
    storage_ = open_storage(url_, 2);
  } else {
    // The trigger will refuse every later insert, so these five are sent first to have
    // acknowledged games whose survival can be checked.
    for (int i = 0; i < 5; ++i) acknowledged.push_back(submit("EARLY", "early" + std::to_string(i), "r").id);
    run_sql(url_,
            "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
            " RAISE EXCEPTION 'could not extend file: No space left on device'; END $$;"
            "CREATE TRIGGER full_disk BEFORE INSERT OR UPDATE ON games FOR EACH ROW EXECUTE FUNCTION refuse()");
  }
  // Each body has to be written at least once, so 200000 bytes hold at most 33 of them and the 200
  // tries below are more than enough to fill the disk.
  std::string body(6000, 'x');
  int refused = 0;
  for (int i = 0; i < 200 && refused < 3; ++i) {
    // The number always has eight digits, so the body stays 6000 bytes long while its content, and
    // with it the hash, differs on each try. A repeated body would be answered as a copy and write
    // nothing new.
    body.replace(0, 8, std::to_string(10000000 + i));
    try {
      acknowledged.push_back(submit("FILL", content_hash(body), body).id);
    } catch (const StorageError&) {
      ++refused;
    }
  }
  EXPECT_EQ(refused, 3) << "the database never filled";
  if (sqlite) {
    // The storage goes before the disk it was opened on, and the reopening below then uses the
    // real VFS again.
    storage_.reset();
    disk.reset();
  } else {
    EXPECT_THROW(storage_->claim(60000), StorageError) << "a lease is a write too";
    run_sql(url_, "DROP TRIGGER full_disk ON games");
    storage_.reset();
  }
  auto reopened = open_storage(url_, 1);
  EXPECT_GE(acknowledged.size(), 3u);
  // A set drops repeats, so equal sizes mean that no id was handed out twice.
  EXPECT_EQ(std::set<int64_t>(acknowledged.begin(), acknowledged.end()).size(), acknowledged.size())
      << "each acknowledged submission is a game of its own";
  for (int64_t id : acknowledged) EXPECT_TRUE(reopened->game(id)) << id;
  EXPECT_FALSE(reopened->game(acknowledged.back() + 1)) << "a refused submission is not kept";
}

// The name function puts the engine into the test's name in place of an index.
INSTANTIATE_TEST_SUITE_P(Engines, StorageTest, testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// The desk over a fresh SQLite storage.
class SubmissionTest : public testing::Test {
 protected:
  // The desk is given a reference to the storage, so storage_ must be declared before desk_: it is
  // then built first and destroyed last.
  SubmissionTest() : storage_(open_storage(new_database_url("sqlite"), 1)), desk_(*storage_) {}
  std::unique_ptr<Storage> storage_;
  SubmissionDesk desk_;
};

// The recorder writes a kept game in its canonical form already; each copy
// of it written otherwise is the same game: its first sender's id, name and
// status, and the canonical text served.
TEST_F(SubmissionTest, ByteVariantsOfOneGameAreOneEntry) {
  const std::string& game = kept_games()[0].replay;
  SubmissionAnswer first = desk_.submit("ANNA", "192.0.2.1", game);
  ASSERT_EQ(first.status, 202) << first.body;
  EXPECT_EQ(json::parse(first.body)["status"], "queued");
  std::optional<Job> job = storage_->claim(60000);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->replay, game) << "the recorder's text is canonical";
  // The verdict comes before the copies are sent, so their answers must say \"verified\", which
  // shows that they report the first game's state and not a new entry's.
  ASSERT_TRUE(storage_->finish(*job, {true, "", 100, 1, 10}));

  auto replaced_all = [](std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text. \"\\r\\n\" contains the \"\\n\" it replaces,
    // and starting again at the same place would find it without end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  };
  // Lines that start with a digit are the polls. The text must end with a line end, since each
  // step reaches to just past the next one.
  auto with_zeros_on_polls = [](const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at) + 1;
      if (std::isdigit(static_cast<unsigned char>(text[at]))) out += "00";
      out.append(text, at, end - at);
      at = end;
    }
    return out;
  };
  // The last variant edits nothing, but edited_replay still unpacks the start state and packs it
  // again, so the text may differ while the game does not.
  struct Variant {
    const char* what;
    std::string body;
  } variants[] = {
      {"the same bytes", game},
      {"CRLF line ends", replaced_all(game, "\n", "\r\n")},
      {"a leading zero on the final count", replaced_all(game, "\nfinal ", "\nfinal 0")},
      {"leading zeros on every poll", with_zeros_on_polls(game)},
      {"the start state packed whole", edited_replay(game, [](Replay&, GameState&) {})},
  };
  for (const Variant& v : variants) {
    ASSERT_NE(v.body.size(), 0u);
    SubmissionAnswer again = desk_.submit("COPY", "192.0.2.1", v.body);
    ASSERT_EQ(again.status, 202) << v.what << ": " << again.body;
    EXPECT_EQ(again.id, first.id) << v.what;
    EXPECT_EQ(json::parse(again.body)["status"], "verified") << v.what;
  }
  EXPECT_EQ(storage_->replay(first.id), game);
  EXPECT_EQ(storage_->game(first.id)->name, "ANNA");
  EXPECT_FALSE(storage_->game(first.id + 1)) << "no copy is a game of its own";
}

// A copy of a verified game whose header claims another score is another
// text, so another entry: only its re-run, which ends with the true score,
// keeps it off the board, each claim refused with both scores named.
TEST_F(SubmissionTest, ACopyClaimingAnotherScoreIsRefusedByItsReRun) {
  const KeptGame& kept = kept_games()[0];
  ASSERT_GT(kept.score, 0);
  // Plays the worker's part for one game: claim, run again, store the verdict. The throw guards
  // against judging another game, so nothing else may be waiting. Passes are divided by 60 to give
  // seconds, so 3600 passes are stored as 60.0.
  auto verdict_of = [this](int64_t id) {
    std::optional<Job> job = storage_->claim(60000);
    if (!job || job->id != id) throw std::runtime_error("the game sent is not the one claimed");
    Verdict v = verify_game(job->replay);
    storage_->finish(*job, {v.verified, v.reason, v.score, v.wave, v.passes / 60.0});
    return v;
  };
  SubmissionAnswer genuine = desk_.submit("ANNA", "192.0.2.1", kept.replay);
  ASSERT_EQ(genuine.status, 202) << genuine.body;
  Verdict first = verdict_of(genuine.id);
  ASSERT_TRUE(first.verified) << first.reason;
  EXPECT_EQ(first.score, kept.score);

  // One above, one below, far above, nothing and the largest value. The score was checked to be
  // above 0, so none of these is the true one and one below is not negative.
  for (int32_t claimed : {kept.score + 1, kept.score - 1, kept.score + 10000, 0, INT32_MAX}) {
    // Only the header's claim changes. The recorded input stays as it was, so the run still ends
    // with the kept game's score.
    std::string copy = edited_replay(kept.replay, [claimed](Replay& r, GameState&) { r.header.score = claimed; });
    SubmissionAnswer a = desk_.submit("COPY", "192.0.2.1", copy);
    ASSERT_EQ(a.status, 202) << claimed << ": " << a.body;
    EXPECT_NE(a.id, genuine.id) << claimed;
    Verdict v = verdict_of(a.id);
    EXPECT_FALSE(v.verified) << claimed;
    EXPECT_NE(v.reason.find("ended with score " + std::to_string(kept.score) + ", the recording says " +
                            std::to_string(claimed)),
              std::string::npos)
        << claimed << ": " << v.reason;
    EXPECT_EQ(storage_->game(a.id)->status, GameStatus::rejected) << claimed;
  }
  ScorePage board = storage_->scores(10, 0);
  ASSERT_EQ(board.total, 1);
  EXPECT_EQ(board.entries[0].game.id, genuine.id);
  EXPECT_EQ(board.entries[0].game.score, kept.score);
}

// Only what parses as a whole kept game is stored; a copy that is a kept
// game with a line of junk is still refused.
TEST_F(SubmissionTest, WhatIsNoKeptGameIsRefusedAndNotStored) {
  const std::string& game = kept_games()[0].replay;
  // The last line by itself, so that a body can be given a proper ending without the game before
  // it, or the game without its ending.
  std::string last = game.substr(game.rfind("final "));
  struct Case {
    const char* what;
    std::string body;
    const char* reason;
  } cases[] = {
      {"junk that ends in a final line", std::string(100000, 'j') + "\n" + last, "line 1:"},
      {"a kept game with a junk line", game.substr(0, game.rfind("final ")) + "junk\n" + last, "line"},
      {"an empty body", "", "an empty body"},
      {"cut short", game.substr(0, game.rfind("final ")), "cut short"},
      {"a whole run's replay", "zentharax-replay 2 version=" ZX_VERSION "\nfinal 40" + last.substr(last.find(" state")),
       "not the replay of one kept game"},
  };
  for (const Case& c : cases) {
    SubmissionAnswer a = desk_.submit("JUNK", "192.0.2.1", c.body);
    EXPECT_EQ(a.status, 400) << c.what;
    // value gives an empty text when the answer has no \"error\", so the check then fails with the
    // case's name instead of throwing.
    EXPECT_NE(json::parse(a.body).value("error", "").find(c.reason), std::string::npos) << c.what << ": " << a.body;
  }
  EXPECT_FALSE(storage_->claim(60000)) << "nothing was queued";
}

// A queue with no room for the game: 503 with Retry-After, and no id.
TEST(Submission, AFullQueueAnswers503WithRetryAfter) {
  auto storage = open_storage(new_database_url("sqlite"), 1);
  // Two games may wait for each address and three in all. The third from A meets the first bound;
  // B's first fills the queue, so its second meets the total although B has only one waiting.
  SubmissionDesk desk(*storage, {2, 3});
  // A clock entry with another reading makes each n a different game. Nothing here is verified, so
  // it does not matter what a run of it would give.
  auto game = [](uint32_t n) {
    return edited_replay(kept_games()[0].replay, [n](Replay& r, GameState&) {
      r.entries.insert(r.entries.begin(), ReplayEntry{0, 1000 + n, ReplayKind::clock, 0});
    });
  };
  struct Case {
    const char* address;
    int status;
    const char* says;
  } cases[] = {
      {"A", 202, "queued"},
      {"A", 202, "queued"},
      {"A", 503, "2 games waiting"},
      {"B", 202, "queued"},
      {"B", 503, "queue of games to verify is full"},
  };
  // n grows with each case, refused ones included, so no case sends a copy, which would be
  // answered with the known game.
  uint32_t n = 0;
  for (const Case& c : cases) {
    SubmissionAnswer a = desk.submit("P", c.address, game(n++));
    EXPECT_EQ(a.status, c.status) << n << ": " << a.body;
    EXPECT_NE(a.body.find(c.says), std::string::npos) << n << ": " << a.body;
    // Both checks work in two directions: a wait is given with a 503 and with no other status, and
    // an id only with a 202.
    EXPECT_EQ(a.retry_after_seconds > 0, c.status == 503) << n;
    EXPECT_EQ(a.id > 0, c.status == 202) << n;
  }
}

// A database that cannot take the game: 503 with Retry-After, and no id.
TEST(Submission, AFullDatabaseAnswers503WithRetryAfter) {
  std::string url = new_database_url("sqlite");
  // This budget also pays for creating the tables, since the storage is opened on a new database.
  // Declared before the storage, the disk is destroyed after it.
  FillingDisk disk(150000);
  auto storage = open_storage(url, 1);
  SubmissionDesk desk(*storage);
  SubmissionAnswer a;
  // The loop needs a new SubmissionAnswer to start at 202, and it stops at the first other status,
  // leaving that answer for the checks.
  for (uint32_t i = 0; i < 100 && a.status == 202; ++i) {
    // A distinct game each time: a clock reading more at its start.
    a = desk.submit("FILL", "192.0.2.1", edited_replay(kept_games()[0].replay, [i](Replay& r, GameState&) {
                      r.entries.insert(r.entries.begin(), ReplayEntry{0, 1000 + i, ReplayKind::clock, 0});
                    }));
  }
  EXPECT_EQ(a.status, 503) << a.body;
  EXPECT_EQ(a.retry_after_seconds, 1);
  EXPECT_EQ(a.id, 0);
  EXPECT_NE(json::parse(a.body).value("error", "").find("the database is not available"), std::string::npos) << a.body;
}

TEST(StorageUrl, RefusesWhatIsNoDatabaseUrl) {
  EXPECT_THROW(open_storage("mysql://somewhere", 1), StorageError);
  // Directories cannot be created under /proc, even by root, so this path fails whoever runs the
  // tests.
  EXPECT_THROW(open_storage("sqlite:/proc/no/such/dir/scores.db", 1), StorageError);
}

TEST(StorageUrl, DefaultsUnderTheDataHome) {
  setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ(default_database_url(), "sqlite:/srv/data/zentharax-server/scores.db");
  // A relative XDG_DATA_HOME is passed over and the path is built from HOME instead. The variables
  // stay set for the rest of the process.
  setenv("XDG_DATA_HOME", "relative", 1);
  setenv("HOME", "/home/p", 1);
  EXPECT_EQ(default_database_url(), "sqlite:/home/p/.local/share/zentharax-server/scores.db");
}

}  // namespace
