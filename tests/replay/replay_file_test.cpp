// The replay file: what the recorder writes reads back as it was, and every
// bad file is refused with its file, its line and what is wrong, before the
// platform starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/replay_runs.h"
#include "platform/fake_platform.h"
#include "replay/replay_file.h"

namespace {

// A file of this process's own: ctest runs the tests of a file side by side.
std::string temp_path(const char* name) {
  return testing::TempDir() + name + "_" + std::to_string(getpid()) + ".replay";
}

const std::string kHeader = std::string("zentharax-replay 1 ") + ZX_VERSION + "\n";
const std::string kFinal = "final 40 state 0123456789abcdef frame fedcba9876543210\n";

TEST(ReplayFile, WhatTheRecorderWritesReadsBack) {
  const ReplayEntry written[] = {
      {0, ReplayKind::key_down, 28, 0, 0},       {0, ReplayKind::key_up, 28, 0, 0},
      {12, ReplayKind::clock, 0, 4294967295, 0}, {12, ReplayKind::voice, 2, -7, 0},
      {39, ReplayKind::key_down, 255, 0, 0},     {40, ReplayKind::voice, 0, 2147483647, 0},
  };
  std::string text = replay_header();
  for (const ReplayEntry& e : written) text += replay_line(e);
  text += replay_final_line(40, 0x0123456789abcdefull, 0xfedcba9876543210ull);
  EXPECT_EQ(text.substr(0, kHeader.size()), kHeader);
  EXPECT_EQ(text.substr(text.size() - kFinal.size()), kFinal);

  Replay replay;
  auto error = parse_replay(text, replay);
  ASSERT_FALSE(error) << error->line << ": " << error->what;
  ASSERT_EQ(replay.entries.size(), std::size(written));
  for (size_t i = 0; i < replay.entries.size(); ++i) {
    const ReplayEntry& got = replay.entries[i];
    EXPECT_EQ(got.poll, written[i].poll);
    EXPECT_EQ(got.kind, written[i].kind);
    EXPECT_EQ(got.code, written[i].code);
    EXPECT_EQ(got.value, written[i].value);
    EXPECT_EQ(got.line, static_cast<int>(i) + 2);
  }
  EXPECT_EQ(replay.polls, 40);
  EXPECT_EQ(replay.state_hash, 0x0123456789abcdefull);
  EXPECT_EQ(replay.frame_hash, 0xfedcba9876543210ull);
}

TEST(ReplayFile, ARecordingWithNoEventsAndWindowsLineEndsReads) {
  Replay replay;
  EXPECT_FALSE(parse_replay(kHeader + kFinal, replay));
  EXPECT_TRUE(replay.entries.empty());
  std::string crlf = kHeader.substr(0, kHeader.size() - 1) + "\r\n3 57 down\r\n" +
                     kFinal.substr(0, kFinal.size() - 1) + "\r\n";
  EXPECT_FALSE(parse_replay(crlf, replay));
  EXPECT_EQ(replay.entries.size(), 1u);
}

struct BadFile {
  const char* name;
  std::string text;
  int line;
  const char* what;  // the start of the message
};

const BadFile kBadFiles[] = {
    {"empty", "", 1, "empty"},
    {"not a replay", "PASS KEY down\n", 1, "not a zentharax replay"},
    {"a binary file", std::string("\x7f" "ELF\x02\x01\x01", 7), 1, "not a zentharax replay"},
    {"another game version", "zentharax-replay 1 0.0.9\n" + kFinal, 1, "recorded by zentharax '0.0.9'"},
    {"another format", std::string("zentharax-replay 2 ") + ZX_VERSION + "\n" + kFinal, 1,
     "recorded by zentharax '" ZX_VERSION "' in replay format '2'"},
    {"cut short", kHeader + "3 57 down\n3 57 up\n", 4, "ends before its final line"},
    {"cut inside a line", kHeader + "3 57 down\n3 5", 3, "expected: POLL SCANCODE"},
    {"garbled event", kHeader + "3 57 sideways\n" + kFinal, 2, "expected: POLL SCANCODE"},
    {"a word for a poll", kHeader + "three 57 down\n" + kFinal, 2, "not a poll number"},
    {"a negative poll", kHeader + "-3 57 down\n" + kFinal, 2, "not a poll number"},
    {"out of order", kHeader + "5 57 down\n4 57 up\n" + kFinal, 3, "out of order: poll 4 after poll 5"},
    {"scancode 256", kHeader + "3 256 down\n" + kFinal, 2, "not a scancode 0 to 255: '256'"},
    {"scancode -1", kHeader + "3 -1 down\n" + kFinal, 2, "not a scancode 0 to 255: '-1'"},
    {"a clock below 0", kHeader + "3 clock -1\n" + kFinal, 2, "expected: POLL clock"},
    {"a clock past 32 bits", kHeader + "3 clock 4294967296\n" + kFinal, 2, "expected: POLL clock"},
    {"voice 5", kHeader + "3 voice 5 0\n" + kFinal, 2, "expected: POLL voice"},
    {"a voice without its level", kHeader + "3 voice 0\n" + kFinal, 2, "expected: POLL voice"},
    {"an empty line", kHeader + "\n" + kFinal, 2, "an empty line"},
    {"a short hash", kHeader + "final 40 state 0123 frame fedcba9876543210\n", 2, "expected: final POLLS"},
    {"upper-case hash", kHeader + "final 40 state 0123456789ABCDEF frame fedcba9876543210\n", 2,
     "expected: final POLLS"},
    {"fewer polls than its events", kHeader + "50 clock 3\n" + kFinal, 3, "the run made 40 polls"},
    {"a key event in a poll that never ended", kHeader + "40 57 down\n" + kFinal, 3,
     "the run made 40 polls, but a key event stands in poll 40"},
    {"a line after the final line", kHeader + kFinal + "41 57 down\n", 3, "a line after the final line"},
};

TEST(ReplayFile, EachBadFileNamesItsLine) {
  for (const BadFile& bad : kBadFiles) {
    SCOPED_TRACE(bad.name);
    Replay replay;
    auto error = parse_replay(bad.text, replay);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->line, bad.line);
    EXPECT_EQ(error->what.rfind(bad.what, 0), 0u) << error->what;
    EXPECT_EQ(error->what.find('\n'), std::string::npos);
  }
}

struct Stopped {
  int status;
  std::string stderr_text;
  size_t platform_calls;
};

Stopped replay_file(const std::string& path) {
  FakePlatform fake;
  testing::internal::CaptureStderr();
  int status = run_replayed(fake, path, "zentharax");
  return {status, testing::internal::GetCapturedStderr(), fake.calls.size()};
}

// The whole file is read before the platform starts: nothing opens.
TEST(ReplayFile, ABadFileStopsTheReplayBeforeThePlatformStarts) {
  std::string path = temp_path("zx_bad");
  for (const BadFile& bad : kBadFiles) {
    SCOPED_TRACE(bad.name);
    std::ofstream(path, std::ios::binary) << bad.text;
    Stopped s = replay_file(path);
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.stderr_text.rfind("zentharax: " + path + ":" + std::to_string(bad.line) + ": " + bad.what, 0), 0u)
        << s.stderr_text;
    EXPECT_EQ(s.stderr_text.find('\n'), s.stderr_text.size() - 1);
    EXPECT_EQ(s.platform_calls, 0u);
  }
  std::remove(path.c_str());

  struct Unreadable {
    std::string path;
    const char* reason;
  };
  const Unreadable unreadable[] = {{temp_path("zx_no_such"), "No such file or directory"},
                                   {testing::TempDir(), "Is a directory"}};
  for (const Unreadable& u : unreadable) {
    SCOPED_TRACE(u.path);
    Stopped s = replay_file(u.path);
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.stderr_text, "zentharax: " + u.path + ": cannot be read: " + u.reason + "\n");
    EXPECT_EQ(s.platform_calls, 0u);
  }
}

// A record file that cannot be written is reported before the platform
// starts, so a run is never played and then lost.
TEST(ReplayFile, AnUnwritableRecordFileStopsTheRunAtStartUp) {
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {{"/nonexistent-zx-dir/run.replay", "No such file or directory"},
                        {testing::TempDir(), "Is a directory"},
                        {"/dev/full", "No space left on device"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FakePlatform fake;
    testing::internal::CaptureStderr();
    int status = run_recorded(fake, c.path, "zentharax");
    std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(text, "zentharax: " + c.path + ": cannot be written: " + c.reason + "\n");
    EXPECT_TRUE(fake.calls.empty());
  }
}

}  // namespace
