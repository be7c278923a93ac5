// The hall of fame on disk: games kept with their replays, the ten best
// only, every damaged file named in one line and moved aside or left out,
// a directory that cannot be written reported once; kills in the middle of
// a write and two processes writing at once lose nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/error_lines.h"
#include "platform/data_directory.h"
#include "platform/durable_file.h"
#include "replay/replay_file.h"
#include "replay/state_bytes.h"
#include "scores/hall_of_fame.h"
#include "state/game_state.h"
#include "support/in_play_state.h"

namespace fs = std::filesystem;

namespace {

// A game as the recorder hands it over (its passes are not run here).
FinishedGame finished(int32_t score) {
  auto start = std::make_shared<GameState>();
  put_in_play(*start);
  start->score = score;
  FinishedGame game;
  game.score = score;
  game.wave = 3;
  game.play_ms = 61500;
  game.start = start;
  game.end = start;
  game.polls = 5;
  game.entries = {{0, 0, ReplayKind::key_down, 57}};
  return game;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<int32_t> scores_of(const std::vector<ScoreEntry>& table) {
  std::vector<int32_t> scores;
  scores.reserve(table.size());
  for (const ScoreEntry& e : table) scores.push_back(e.score);
  return scores;
}

std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& f : fs::directory_iterator(dir)) names.push_back(f.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class HallOfFameFiles : public testing::Test {
 protected:
  void SetUp() override {
    root = fs::path(testing::TempDir()) / ("zx_hall_" + std::to_string(getpid()));
    fs::remove_all(root);
    dir = root / "zentharax";
  }
  void TearDown() override { fs::remove_all(root); }

  // A fresh hall read from the directory, with what it said.
  std::string load(HallOfFame& hall) {
    testing::internal::CaptureStderr();
    hall.load();
    return testing::internal::GetCapturedStderr();
  }
  std::string keep(HallOfFame& hall, int32_t score) {
    testing::internal::CaptureStderr();
    hall.keep(finished(score), "2026-12-24T11:50:07");
    return testing::internal::GetCapturedStderr();
  }

  fs::path root;
  fs::path dir;
};

}  // namespace

TEST_F(HallOfFameFiles, AGameIsKeptWithItsReplayInADirectoryMadeForIt) {
  HallOfFame hall(dir.string(), error_printer("zentharax"));
  EXPECT_EQ(load(hall), "");
  EXPECT_EQ(hall.caption(), "ZENTHARAX");
  EXPECT_EQ(keep(hall, 12150), "");
  ASSERT_EQ(hall.entries().size(), 1u);
  const ScoreEntry& e = hall.entries()[0];
  EXPECT_EQ(e.score, 12150);
  EXPECT_EQ(e.wave, 3);
  EXPECT_EQ(e.play_seconds, 61);
  EXPECT_EQ(e.date, "2026-12-24T11:50:07");
  EXPECT_EQ(hall.caption(), "ZENTHARAX  best 012150");
  EXPECT_EQ(read_file(dir / e.replay), finished(12150).replay_text());
  EXPECT_EQ(read_file(dir / "scores.txt"),
            "zentharax-scores 1\nentry 12150 3 2026-12-24T11:50:07 61 " + e.replay + "\n");

  HallOfFame again(dir.string(), error_printer("zentharax"));
  EXPECT_EQ(load(again), "");
  EXPECT_EQ(again.entries(), hall.entries());
}

TEST_F(HallOfFameFiles, OnlyTheTenBestAreKeptAndTheReplaysOfTheRestGo) {
  HallOfFame hall(dir.string(), error_printer("zentharax"));
  load(hall);
  for (int32_t score = 100; score <= 1200; score += 100) keep(hall, score);
  keep(hall, 50);  // below the ten
  keep(hall, 0);   // a game without a point is never kept
  EXPECT_EQ(scores_of(hall.entries()), (std::vector<int32_t>{1200, 1100, 1000, 900, 800, 700, 600, 500, 400, 300}));
  std::vector<std::string> names = files_in(dir);
  EXPECT_EQ(names.size(), 12u);  // the table, its lock and ten replays
  for (const ScoreEntry& e : hall.entries()) {
    EXPECT_NE(std::find(names.begin(), names.end(), e.replay), names.end()) << e.replay;
  }
}

TEST_F(HallOfFameFiles, NoGameWithoutAPointWritesAnything) {
  HallOfFame hall(dir.string(), error_printer("zentharax"));
  load(hall);
  EXPECT_EQ(keep(hall, 0), "");
  EXPECT_FALSE(fs::exists(dir));
}

TEST_F(HallOfFameFiles, ADamagedTableIsMovedAsideNeverOverwritten) {
  fs::create_directories(dir);
  for (const char* damage : {"zentharax-scores 1\nentry 5 5\n", "garbage\n"}) {
    SCOPED_TRACE(damage);
    std::ofstream(dir / "scores.txt", std::ios::binary) << damage;
    HallOfFame hall(dir.string(), error_printer("zentharax"));
    std::string said = load(hall);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("zentharax: " + (dir / "scores.txt").string() + ":", 0), 0u) << said;
    EXPECT_NE(said.find("moved aside"), std::string::npos) << said;
    EXPECT_TRUE(hall.entries().empty());
    EXPECT_FALSE(fs::exists(dir / "scores.txt"));
  }
  EXPECT_EQ(read_file(dir / "scores.txt.bad"), "zentharax-scores 1\nentry 5 5\n");
  EXPECT_EQ(read_file(dir / "scores.txt.2.bad"), "garbage\n");
  HallOfFame hall(dir.string(), error_printer("zentharax"));
  load(hall);
  keep(hall, 700);
  EXPECT_EQ(scores_of(hall.entries()), std::vector<int32_t>{700});
}

TEST_F(HallOfFameFiles, AnEntryWhoseReplayDoesNotHoldIsLeftOutAndNamed) {
  struct Case {
    const char* name;
    std::string replay;  // "" for none
    std::string says;
  };
  std::string good = finished(900).replay_text();
  std::string other_score = good;
  other_score.replace(other_score.find("score=900"), 9, "score=901");
  const Case cases[] = {
      {"missing", "", "cannot be read"},
      {"garbled", "garbage\n", ":1: not a zentharax replay"},
      {"cut short", good.substr(0, good.size() / 2), "a game's replay without its final line: cut short"},
      {"of another score", other_score, "the replay ends with score 901, the table says 900"},
      {"a whole run's replay",
       "zentharax-replay 2 version=" ZX_VERSION "\nfinal 0 state 0123456789abcdef frame "
       "0123456789abcdef\n",
       "not the replay of one game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    HallOfFame writer(dir.string(), error_printer("zentharax"));
    load(writer);
    keep(writer, 900);
    keep(writer, 500);
    std::string bad = writer.entries()[0].replay;
    fs::remove(dir / bad);
    if (!c.replay.empty()) std::ofstream(dir / bad, std::ios::binary) << c.replay;

    HallOfFame hall(dir.string(), error_printer("zentharax"));
    std::string said = load(hall);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("zentharax: " + (dir / bad).string(), 0), 0u) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_NE(said.find("its entry (score 900) is left out"), std::string::npos) << said;
    EXPECT_EQ(scores_of(hall.entries()), std::vector<int32_t>{500});
    EXPECT_EQ(hall.caption(), "ZENTHARAX  best 000500");
    // The next game written leaves it out, and a damaged replay is moved
    // aside rather than lost.
    keep(hall, 300);
    EXPECT_EQ(scores_of(hall.entries()), (std::vector<int32_t>{500, 300}));
    EXPECT_EQ(fs::exists(dir / (bad + ".bad")), !c.replay.empty());
  }
}

TEST_F(HallOfFameFiles, ADirectoryThatCannotBeMadeIsReportedOnceAndTheGameGoesOn) {
  fs::create_directories(root);
  std::ofstream(root / "zentharax") << "a file where the directory would be\n";
  HallOfFame hall(dir.string(), error_printer("zentharax"));
  load(hall);
  std::string first = keep(hall, 400);
  EXPECT_EQ(first.rfind("zentharax: " + dir.string() + ": cannot be created: ", 0), 0u) << first;
  EXPECT_NE(first.find("; the game's score is not kept\n"), std::string::npos) << first;
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1);
  EXPECT_EQ(keep(hall, 800), "");
  EXPECT_TRUE(hall.entries().empty());
  HallOfFame nowhere("", error_printer("zentharax"));
  EXPECT_EQ(keep(nowhere, 400),
            "zentharax: no data directory: neither XDG_DATA_HOME nor HOME is set; the game's score is not kept\n");
}

TEST_F(HallOfFameFiles, TemporaryFilesLeftByAKillAreCleared) {
  HallOfFame hall(dir.string(), error_printer("zentharax"));
  load(hall);
  keep(hall, 100);
  std::ofstream(dir / "scores.txt.tmp-99999") << "half a tab";
  keep(hall, 200);
  EXPECT_FALSE(fs::exists(dir / "scores.txt.tmp-99999"));
}

// The data directory: XDG_DATA_HOME when it is an absolute path, else HOME's.
TEST(DataDirectory, FollowsXdgDataHomeThenHome) {
  struct Case {
    const char* xdg;   // nullptr: unset
    const char* home;  // nullptr: unset
    std::string dir;
  };
  const Case cases[] = {
      {"/data", "/home/p", "/data/zentharax"},
      {nullptr, "/home/p", "/home/p/.local/share/zentharax"},
      {"relative/data", "/home/p", "/home/p/.local/share/zentharax"},
      {"", "/home/p", "/home/p/.local/share/zentharax"},
      {nullptr, nullptr, ""},
  };
  std::string old_xdg = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
  std::string old_home = getenv("HOME") ? getenv("HOME") : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    c.xdg ? setenv("XDG_DATA_HOME", c.xdg, 1) : unsetenv("XDG_DATA_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    EXPECT_EQ(data_directory(), c.dir);
  }
  old_xdg.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", old_xdg.c_str(), 1);
  setenv("HOME", old_home.c_str(), 1);
}

// Killed at random moments while it keeps game after game: the table always
// reads, and every entry it holds has its replay.
TEST_F(HallOfFameFiles, AKillDuringAWriteLeavesTheOldTableOrTheNew) {
  constexpr int kKills = 300;
  std::mt19937 random(12345);
  // A write of a game takes some milliseconds: the kills fall before, in
  // and after them.
  std::uniform_int_distribution<int> delay_us(0, 40000);
  int cut_writes = 0;    // kills that left a temporary file
  int tables_grown = 0;  // kills after the child had written a table
  int32_t next_score = 1;
  size_t seen_entries = 0;
  for (int kill_n = 0; kill_n < kKills; ++kill_n) {
    int32_t first = next_score;
    next_score += 1000;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HallOfFame hall(dir.string(), error_printer("zentharax"));
      for (int32_t score = first;; ++score) hall.keep(finished(score), "2026-12-24T11:50:07");
    }
    usleep(static_cast<useconds_t>(delay_us(random)));
    fs::create_directories(dir);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);

    SCOPED_TRACE("after kill " + std::to_string(kill_n));
    for (const std::string& name : files_in(dir)) cut_writes += name.find(".tmp-") != std::string::npos;
    std::vector<ScoreEntry> table;
    if (fs::exists(dir / "scores.txt")) {
      auto error = parse_table(read_file(dir / "scores.txt"), table);
      ASSERT_FALSE(error) << error->line << ": " << error->what;
    }
    for (const ScoreEntry& e : table) ASSERT_TRUE(fs::exists(dir / e.replay)) << e.replay;
    // Scores only grow from run to run, so a kept table never shrinks.
    ASSERT_GE(table.size(), seen_entries);
    tables_grown += !table.empty() && table[0].score >= first;
    seen_entries = table.size();
    // Every replay whole, now and then: checking all of them each time
    // would take longer than the writes.
    if (kill_n % 50 == 49) {
      HallOfFame hall(dir.string(), error_printer("zentharax"));
      ASSERT_EQ(load(hall), "");
      ASSERT_EQ(hall.entries(), table);
    }
  }
  // The kills fell in the middle of writes, and after whole ones.
  EXPECT_GT(cut_writes, 0);
  EXPECT_GT(tables_grown, 0);
}

// Two processes ending games at the same moment: each takes the lock in
// turn and merges with what the other wrote, so every game is in the table.
TEST_F(HallOfFameFiles, TwoProcessesWritingAtOnceBothKeepTheirGames) {
  std::vector<pid_t> children;
  for (int32_t base : {1, 2}) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HallOfFame hall(dir.string(), error_printer("zentharax"));
      hall.load();
      for (int32_t i = 0; i < 5; ++i) hall.keep(finished(base + 10 * i), "2026-12-24T11:50:07");
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  HallOfFame hall(dir.string(), error_printer("zentharax"));
  EXPECT_EQ(load(hall), "");
  EXPECT_EQ(scores_of(hall.entries()), (std::vector<int32_t>{42, 41, 32, 31, 22, 21, 12, 11, 2, 1}));
}

// Games kept in the same second by the same process id (a second run in one
// process, or an id that came back) never share a replay file.
TEST_F(HallOfFameFiles, GamesKeptInTheSameSecondByOneProcessIdKeepTheirOwnReplays) {
  for (int32_t score : {300, 500, 400}) {
    HallOfFame hall(dir.string(), error_printer("zentharax"));
    load(hall);
    keep(hall, score);
  }
  HallOfFame hall(dir.string(), error_printer("zentharax"));
  EXPECT_EQ(load(hall), "");
  EXPECT_EQ(scores_of(hall.entries()), (std::vector<int32_t>{500, 400, 300}));
  for (const ScoreEntry& e : hall.entries()) {
    EXPECT_NE(read_file(dir / e.replay).find("score=" + std::to_string(e.score) + " "), std::string::npos);
  }
}

namespace {

// A child process that takes the lock and holds it until let go.
class LockHolder {
 public:
  explicit LockHolder(const std::string& lock_file) {
    if (pipe(ready_) != 0 || pipe(release_) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      FileLock held;
      std::string why;
      char c = 1;
      bool ok = held.lock(lock_file, std::chrono::milliseconds(0), why) == FileLock::locked &&
                write(ready_[1], &c, 1) == 1 && read(release_[0], &c, 1) == 1;
      _exit(ok ? 0 : 1);
    }
    char c = 0;
    holding_ = child_ > 0 && read(ready_[0], &c, 1) == 1;
  }
  bool holding() const { return holding_; }
  // True once the child has let go of the lock and ended well.
  bool let_go() {
    char c = 1;
    int status = -1;
    return write(release_[1], &c, 1) == 1 && waitpid(child_, &status, 0) == child_ && status == 0;
  }

 private:
  int ready_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  pid_t child_ = -1;
  bool holding_ = false;
};

}  // namespace

// Replays no entry names (a kill between a replay's write and the table's)
// are removed at the next keep, under the lock; the entries' replays and
// files of other names stay.
TEST_F(HallOfFameFiles, LeftoverReplaysAreRemovedAtTheNextKeep) {
  HallOfFame hall(dir.string(), error_printer("zentharax"));
  EXPECT_EQ(keep(hall, 500), "");
  std::string first = hall.entries()[0].replay;
  std::ofstream(dir / "game-20261224T115000-77-1.replay") << "cut off\n";
  std::ofstream(dir / "notes.replay") << "the player's own\n";
  EXPECT_EQ(keep(hall, 700), "");
  ASSERT_EQ(hall.entries().size(), 2u);
  std::vector<std::string> expected{hall.entries()[0].replay, first, "notes.replay", "scores.lock", "scores.txt"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files_in(dir), expected);
}

// Whatever stands where the table should be and cannot be read as one is
// reported in one line and moved aside, so that the game is kept.
TEST_F(HallOfFameFiles, AnIrregularTableIsMovedAsideAndScoresAreKeptAgain) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& table);
    const char* says;
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& t) { ASSERT_EQ(mkfifo(t.c_str(), 0644), 0); }, "a FIFO"},
      {"a directory", [](const fs::path& t) { fs::create_directories(t / "inside"); }, "a directory"},
      {"a device", [](const fs::path& t) { fs::create_symlink("/dev/zero", t); }, "a character device"},
      {"a dangling symlink", [](const fs::path& t) { fs::create_symlink(t.parent_path() / "nowhere", t); },
       "which does not exist"},
      {"over its bound", [](const fs::path& t) { std::ofstream(t) << std::string(70000, '#'); },
       "larger than 65536 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    fs::create_directories(dir);
    c.make(dir / "scores.txt");
    HallOfFame hall(dir.string(), error_printer("zentharax"));
    std::string said = load(hall) + keep(hall, 900);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_NE(said.find("; moved aside to scores.txt.bad, and scores are kept again"), std::string::npos) << said;
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir / "scores.txt.bad")));
    ASSERT_EQ(hall.entries().size(), 1u);
    EXPECT_EQ(hall.entries()[0].score, 900);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "scores.txt")));
  }
}

// No symlink sends a write outside the directory: a link where the lock file
// goes is refused and named, and one where a temporary file goes is replaced.
TEST_F(HallOfFameFiles, NoSymlinkLeadsAWriteOutOfTheDirectory) {
  fs::create_directories(dir);
  fs::path outside = root / "outside";
  fs::create_symlink(outside, dir / "scores.lock");
  HallOfFame hall(dir.string(), error_printer("zentharax"));
  std::string said = keep(hall, 900);
  EXPECT_NE(said.find("scores.lock: a symlink, which the lock file never is: remove it"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
  EXPECT_TRUE(hall.entries().empty());

  fs::remove(dir / "scores.lock");
  std::string why;
  fs::path target = dir / "scores.txt";
  fs::create_symlink(outside, dir / ("scores.txt" + std::string(kTemporaryMark) + std::to_string(getpid())));
  ASSERT_TRUE(write_file_atomically(target.string(), "text\n", why)) << why;
  EXPECT_EQ(read_file(target), "text\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
}

// A lock another process holds: the game over waits 2 s at most, says so in
// one line, and keeps the game with the next one once the lock is free.
TEST_F(HallOfFameFiles, ALockHeldByAnotherProcessKeepsTheGameBackNotLost) {
  fs::create_directories(dir);
  LockHolder holder((dir / "scores.lock").string());
  ASSERT_TRUE(holder.holding());
  HallOfFame hall(dir.string(), error_printer("zentharax"));
  auto start = std::chrono::steady_clock::now();
  std::string said = keep(hall, 900);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(1900));
  EXPECT_LT(waited, std::chrono::milliseconds(4000));
  EXPECT_EQ(said, "zentharax: " + (dir / "scores.lock").string() +
                      ": held by another process for 2 s; the game of score 900 is kept with the next one, or when "
                      "the run ends\n");
  EXPECT_TRUE(hall.entries().empty());

  ASSERT_TRUE(holder.let_go());
  EXPECT_EQ(keep(hall, 300), "");
  EXPECT_EQ(scores_of(hall.entries()), (std::vector<int32_t>{900, 300}));
}

TEST_F(HallOfFameFiles, AGameALockKeptBackIsReportedIfTheRunEndsFirst) {
  fs::create_directories(dir);
  LockHolder holder((dir / "scores.lock").string());
  ASSERT_TRUE(holder.holding());
  HallOfFame hall(dir.string(), error_printer("zentharax"));
  keep(hall, 900);
  testing::internal::CaptureStderr();
  hall.keep_waiting_games();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zentharax: " + (dir / "scores.lock").string() +
                ": held by another process as the run ends; the game of score 900 is not kept\n");
  ASSERT_TRUE(holder.let_go());
  EXPECT_TRUE(hall.entries().empty());
}
