// The recorder writes the run as it goes: a flush line at least once a
// second, and at the end of the poll in which a pause or a game over begins;
// a write that fails is reported once, at once, and the run goes on.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/error_lines.h"
#include "app/program.h"
#include "app/replay_runs.h"
#include "platform/fake_platform.h"
#include "platform/keys.h"
#include "replay/recording_platform.h"
#include "replay/replay_file.h"
#include "state/game_state.h"

namespace {

constexpr int kIntroPolls = 31;
constexpr int kPausePoll = 1000;
constexpr int kGameOverPoll = 1500;
constexpr int kEscapePoll = 1600;

std::string temp_path(const char* name) {
  return testing::TempDir() + name + "_" + std::to_string(getpid()) + ".replay";
}

struct Watched {
  FakePlatform fake;
  std::string path;
  std::vector<uint64_t> times;    // the clock at the end of each poll
  std::vector<int> last_flushes;  // the last flush line in the file then (0: none)
  int remove_at = -1;             // poll at which the file is removed
};

int last_flush_in(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  int last = 0;
  while (std::getline(in, line)) {
    if (line.rfind("flush ", 0) == 0) last = std::stoi(line.substr(6));
  }
  return last;
}

void watch_poll(int poll, void* context) {
  auto* w = static_cast<Watched*>(context);
  w->times.push_back(w->fake.now_us());
  w->last_flushes.push_back(last_flush_in(w->path));
  if (poll == kGameOverPoll) game.lives = 0;
  if (poll == w->remove_at) std::remove(w->path.c_str());
}

// Into play, a pause and its end, a game over, Escape.
void play(Watched& w) {
  w.fake.log_calls = false;
  w.fake.after_poll = watch_poll;
  w.fake.after_poll_context = &w;
  w.fake.tap(kIntroPolls, key::kC);
  w.fake.tap(kIntroPolls + 1, key::kSpace);
  w.fake.tap(kPausePoll, key::kP);
  w.fake.tap(kPausePoll + 100, key::kP);
  w.fake.press(kEscapePoll, key::kEscape);
}

TEST(Recording, FlushesAtLeastOnceASecondAndWhenAPauseOrAGameOverBegins) {
  Watched w;
  w.path = temp_path("zx_flushes");
  play(w);
  testing::internal::CaptureStderr();
  ASSERT_EQ(run_recorded(w.fake, w.path, "zentharax"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  std::ifstream in(w.path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(w.path.c_str());
  // The same run keeping its games, as the game does: what the keeper reads
  // is none of the game's input, so the recording is the same.
  Watched keeping;
  keeping.path = temp_path("zx_flushes_keeping");
  play(keeping);
  int kept = 0;
  ASSERT_EQ(run_recorded(keeping.fake, keeping.path, "zentharax", {"", [&](FinishedGame&&) { ++kept; }}), 0);
  EXPECT_GE(kept, 1);
  std::ifstream kept_in(keeping.path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept_in)), std::istreambuf_iterator<char>()), text);
  std::remove(keeping.path.c_str());
  ASSERT_EQ(w.times.size(), size_t{kEscapePoll + 1});
  // Each flush line carries the clock as it read when the line was written.
  Replay recorded;
  ASSERT_FALSE(parse_replay(text, recorded));
  ASSERT_EQ(recorded.flush_clock.size(), recorded.flushes.size());
  for (const Replay::FlushClock& c : recorded.flush_clock) {
    EXPECT_EQ(c.ms, w.times[static_cast<size_t>(c.polls) - 1] / 1000) << "flush " << c.polls;
  }
  // What the file shows at the end of poll p was flushed by the end of poll
  // p - 1, at the latest a second after the flush before.
  for (size_t p = 1; p < w.times.size(); ++p) {
    int flushed = w.last_flushes[p];
    uint64_t flushed_us = flushed > 0 ? w.times[flushed - 1] : 0;
    ASSERT_LT(w.times[p - 1] - flushed_us, 1'000'000u) << "poll " << p;  // a second
  }
  // P in poll 1000 pauses after it; the end of poll 1001 sees the pause.
  EXPECT_EQ(w.last_flushes[kPausePoll + 2], kPausePoll + 2);
  EXPECT_LT(w.last_flushes[kPausePoll + 1], kPausePoll + 1);
  // The game over begins with the lives gone at the end of poll 1500.
  EXPECT_EQ(w.last_flushes[kGameOverPoll + 1], kGameOverPoll + 1);
  EXPECT_LT(w.last_flushes[kGameOverPoll], kGameOverPoll);
}

TEST(Recording, AFileRemovedDuringTheRunIsReportedOnceAndTheRunGoesOn) {
  Watched w;
  w.path = temp_path("zx_removed");
  w.remove_at = 300;
  play(w);
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_recorded(w.fake, w.path, "zentharax"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zentharax: " + w.path + ": cannot be written: the file has been removed; playing on without recording\n");
  EXPECT_EQ(w.fake.polls, kEscapePoll + 1);
}

TEST(Recording, AFailedWriteIsReportedOnceAndTheRunGoesOn) {
  Watched w;  // no path: /dev/full reads as zeros without end
  play(w);
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  RecordingPlatform recorder(w.fake, full, "/dev/full", error_printer("zentharax"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_program(recorder), 0);
  recorder.finish();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zentharax: /dev/full: cannot be written: No space left on device; playing on without recording\n");
  std::fclose(full);
  EXPECT_TRUE(recorder.failed());
  EXPECT_EQ(w.fake.polls, kEscapePoll + 1);
}

}  // namespace
