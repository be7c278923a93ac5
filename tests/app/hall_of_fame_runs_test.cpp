// The runs that use the hall of fame, on the fake platform with a data
// directory of the test's own: a game played to its end is kept, the caption
// shows the best score before and after it, --scores lists it and --watch
// shows it to its score.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/error_lines.h"
#include "app/hall_of_fame_runs.h"
#include "platform/data_directory.h"
#include "platform/fake_platform.h"
#include "platform/keys.h"
#include "scores/hall_of_fame.h"
#include "scores/score_table.h"
#include "state/game_state.h"
#include "support/losing_game.h"

namespace fs = std::filesystem;

namespace {

std::string best(int score) {
  char text[40];
  std::snprintf(text, sizeof text, "ZENTHARAX  best %06d", score);
  return text;
}

class HallOfFameRuns : public testing::Test {
 protected:
  void SetUp() override {
    root = fs::path(testing::TempDir()) / ("zx_runs_" + std::to_string(getpid()));
    fs::remove_all(root);
    const char* old = std::getenv("XDG_DATA_HOME");
    old_xdg = old ? old : "";
    setenv("XDG_DATA_HOME", root.c_str(), 1);
  }
  void TearDown() override {
    old_xdg.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", old_xdg.c_str(), 1);
    fs::remove_all(root);
  }

  // One game to its end, then Escape; the caption the window had at the end
  // and when the game began.
  struct Played {
    int status;
    std::string caption_at_start;
    std::string caption_at_end;
    int score;
  };
  static void note_caption(int poll, void* context) {
    auto* run = static_cast<std::pair<FakePlatform*, std::string*>*>(context);
    if (poll == kPlayPoll) *run->second = run->first->caption;
  }
  Played play() {
    FakePlatform fake;
    fake.log_calls = false;
    fly_into_the_enemies(fake, 5000);
    fake.press(5000, key::kEscape);
    std::string at_start;
    std::pair<FakePlatform*, std::string*> context{&fake, &at_start};
    fake.after_poll = note_caption;
    fake.after_poll_context = &context;
    int status = run_played(fake, "", "zentharax");
    return {status, at_start, fake.caption, game.score};
  }

  fs::path root;
  std::string old_xdg;
};

}  // namespace

TEST_F(HallOfFameRuns, AGameIsKeptShownInTheCaptionListedAndWatched) {
  Played first = play();
  ASSERT_EQ(first.status, 0);
  ASSERT_GT(first.score, 0);
  EXPECT_EQ(first.caption_at_start, "ZENTHARAX");
  EXPECT_EQ(first.caption_at_end, best(first.score));

  // The same game again ties: kept below the first, and the caption starts
  // with the best already.
  Played second = play();
  EXPECT_EQ(second.caption_at_start, best(first.score));
  HallOfFame hall(data_directory(), error_printer("zentharax"));
  hall.load();
  ASSERT_EQ(hall.entries().size(), 2u);
  EXPECT_EQ(hall.entries()[0].score, first.score);

  testing::internal::CaptureStdout();
  EXPECT_EQ(print_scores("zentharax"), 0);
  std::string listing = testing::internal::GetCapturedStdout();
  char rank_one[32];
  std::snprintf(rank_one, sizeof rank_one, "\n   1  %06d     %d  ", first.score, hall.entries()[0].wave);
  EXPECT_NE(listing.find(rank_one), std::string::npos) << listing;

  for (int rank : {1, 2}) {
    SCOPED_TRACE(rank);
    FakePlatform fake;
    fake.log_calls = false;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_watched(fake, rank, "zentharax"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(game.score, first.score);
    EXPECT_EQ(fake.caption, best(first.score));
  }
  FakePlatform fake;
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_watched(fake, 3, "zentharax"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "zentharax: the hall of fame has 2 entries, no entry 3\n");
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(HallOfFameRuns, AnEmptyHallListsNothingAndWatchesNothing) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(print_scores("zentharax"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "no scores kept yet\n");
  FakePlatform fake;
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_watched(fake, 1, "zentharax"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "zentharax: the hall of fame has 0 entries, no entry 1\n");
}

// Escape, or a new game (Space), in the very pass after the game over: the
// game is kept before the program ends all the same, though the keeping is
// not done on the game's thread.
TEST_F(HallOfFameRuns, AGameOverRightBeforeTheEndOfTheRunIsKept) {
  struct Case {
    const char* name;
    uint8_t key;
  };
  const Case cases[] = {{"Escape", key::kEscape}, {"Space, then Escape", key::kSpace}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    FakePlatform fake;
    fake.log_calls = false;
    fly_into_the_enemies(fake, 5000);
    struct Watch {
      FakePlatform* fake;
      uint8_t key;
      int over_at = -1;
    } watch{&fake, c.key};
    fake.after_poll = [](int poll, void* context) {
      auto* w = static_cast<Watch*>(context);
      if (w->over_at >= 0 || game.next_bonus_score == 0 || game.lives > 0) return;
      w->over_at = poll;
      w->fake->press(poll + 1, w->key);
      w->fake->release(poll + 2, w->key);
      w->fake->press(poll + 3, key::kEscape);
    };
    fake.after_poll_context = &watch;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_played(fake, "", "zentharax"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_GE(watch.over_at, 0);
    HallOfFame hall(data_directory(), error_printer("zentharax"));
    hall.load();
    ASSERT_EQ(hall.entries().size(), 1u);
    EXPECT_GT(hall.entries()[0].score, 0);
  }
}

// A damaged data file beside a full hall of fame: every run that reads the
// hall (play, --scores, --watch) says the cause in one line and ends, and
// leaves each entry where it was, for the day the file is mended.
TEST_F(HallOfFameRuns, ADamagedDataFileIsTheOneLineWhateverTheHallHolds) {
  Played first = play();
  ASSERT_GT(first.score, 0);
  const fs::path kept = fs::path(data_directory());
  HallOfFame hall(kept.string(), error_printer("zentharax"));
  hall.load();
  ASSERT_EQ(hall.entries().size(), 1u);
  std::vector<ScoreEntry> full;
  for (int i = 0; i < kTableEntries; ++i) {
    ScoreEntry entry = hall.entries()[0];
    entry.replay = "game-copy-" + std::to_string(i) + ".replay";
    fs::copy_file(kept / hall.entries()[0].replay, kept / entry.replay);
    full.push_back(entry);
  }
  { std::ofstream(kept / kTableFileName, std::ios::binary) << table_text(full); }

  // The working directory's data files come first.
  const fs::path work = root / "work";
  fs::create_directories(work);
  { std::ofstream(work / "des.txt", std::ios::binary) << "not a sprite sheet\n"; }
  const fs::path before = fs::current_path();
  fs::current_path(work);
  struct Run {
    const char* name;
    std::function<int()> run;
  };
  FakePlatform fake;
  fake.log_calls = false;
  const Run runs[] = {{"play", [&] { return run_played(fake, "", "zentharax"); }},
                      {"--scores", [] { return print_scores("zentharax"); }},
                      {"--watch 1", [&] { return run_watched(fake, 1, "zentharax"); }}};
  for (const Run& r : runs) {
    SCOPED_TRACE(r.name);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(r.run(), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(err,
              "zentharax: des.txt:1: a pixel line needs 20 characters (4 ignored, then 16 pixels), this one has 18\n");
  }
  EXPECT_TRUE(fake.calls.empty());
  fs::current_path(before);
  HallOfFame again(kept.string(), error_printer("zentharax"));
  testing::internal::CaptureStderr();
  again.load();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(again.entries(), full);
}
