// The replay file: what the recorder writes reads back as it was, and every
// bad file is refused with its file, its line and what is wrong, before the
// platform starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "app/replay_runs.h"
#include "gfx/data_files.h"
#include "platform/fake_platform.h"
#include "replay/replay_file.h"

namespace {

// A file of this process's own: ctest runs the tests of a file side by side.
std::string temp_path(const char* name) {
  // The name is the same for each call with the same argument in one process, so a test can ask
  // again for its path, while two processes differ by their pid.
  return testing::TempDir() + name + "_" + std::to_string(getpid()) + ".replay";
}

const std::string kHeader = std::string("zentharax-replay 2 version=") + ZX_VERSION + "\n";
// Binary mode keeps carriage returns and every other byte as they stand. A file that can't be
// opened gives an empty string, not an error.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Its 40 polls bound whatever body stands before it: a key event must lie in poll 39 or earlier,
// since poll 40 never ended. Without any flush line it still passes, as 40 is within 600 of the
// start.
const std::string kFinal = "final 40 state 0123456789abcdef frame fedcba9876543210 starts 00112233445566ff\n";

TEST(ReplayFile, WhatTheRecorderWritesReadsBack) {
  // Values at the edges of their ranges: the largest 32-bit clock, scancode 255, a negative voice
  // level held as unsigned, and the largest positive one. The last entry stands in poll 40
  // although the final count is 40, which a voice reading may do and a key event may not. Polls
  // never go down, as the parser refuses entries out of order.
  const ReplayEntry written[] = {
      {0, 0, ReplayKind::key_down, 28},        {0, 0, ReplayKind::key_up, 28},
      {12, 4294967295u, ReplayKind::clock, 0}, {12, static_cast<uint32_t>(-7), ReplayKind::voice, 2},
      {39, 0, ReplayKind::key_down, 255},      {40, 2147483647u, ReplayKind::voice, 0},
  };
  // Flush lines after the second and the fifth entry.
  std::string text = replay_header();
  // Each flush count has to cover the key events before it and must not pass the next entry. After
  // index 1 the count 12 lies beyond the keys of poll 0 and meets the entries of poll 12; after
  // index 4 the key in poll 39 needs at least 40.
  for (size_t i = 0; i < std::size(written); ++i) {
    text += replay_line(written[i]);
    if (i == 1) text += replay_flush_line(12);
    if (i == 4) text += replay_flush_line(40);
  }
  text += replay_final_line(40, {0x0123456789abcdefull, 0xfedcba9876543210ull, 0x00112233445566ffull});
  EXPECT_EQ(text.substr(0, kHeader.size()), kHeader);
  // The level was stored as 4294967289 in 32 unsigned bits and must be written as signed, -7. The
  // clock below is written as unsigned.
  EXPECT_NE(text.find("\n12 voice 2 -7\n"), std::string::npos);
  EXPECT_NE(text.find("\n0 28 up\nflush 12\n12 clock 4294967295\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - kFinal.size()), kFinal);

  // The same object takes the second parse further down, so that parse must also clear what this
  // one left in it.
  Replay replay;
  auto error = parse_replay(text, replay);
  ASSERT_FALSE(error) << error->line << ": " << error->what;
  ASSERT_EQ(replay.entries.size(), std::size(written));
  // Flush lines count as lines but not as entries. The header is 1, two entries are 2 and 3, the
  // flush is 4, three entries are 5 to 7, the second flush is 8, and the last entry is 9.
  const int lines[] = {2, 3, 5, 6, 7, 9};
  for (size_t i = 0; i < replay.entries.size(); ++i) {
    const ReplayEntry& got = replay.entries[i];
    EXPECT_EQ(got.poll, written[i].poll);
    EXPECT_EQ(got.kind, written[i].kind);
    EXPECT_EQ(got.code, written[i].code);
    EXPECT_EQ(got.value, written[i].value);
    EXPECT_EQ(replay.line_of(i), lines[i]);
  }
  EXPECT_TRUE(replay.complete);
  EXPECT_EQ(replay.polls, 40);
  EXPECT_EQ(replay.state_hash, 0x0123456789abcdefull);
  EXPECT_EQ(replay.frame_hash, 0xfedcba9876543210ull);
  EXPECT_EQ(replay.starts_hash, 0x00112233445566ffull);

  // An older recording's final line, without the sound starts, reads too.
  text.erase(text.rfind(" starts "), std::string(" starts 00112233445566ff").size());
  error = parse_replay(text, replay);
  ASSERT_FALSE(error) << error->line << ": " << error->what;
  EXPECT_TRUE(replay.complete);
  EXPECT_EQ(replay.frame_hash, 0xfedcba9876543210ull);
  // The hash is optional: its absence must show as no value, and the one from the first parse must
  // not remain.
  EXPECT_FALSE(replay.starts_hash);
}

// What a kill leaves: the file up to some byte. It holds the run up to its
// last flush line; what follows that line, whole or cut, is dropped.
TEST(ReplayFile, AFileCutShortHoldsTheRunUpToItsLastFlush) {
  // One cut file and what must be left of it: the polls and entries of its last whole flush line,
  // or none of either if there is no such line.
  struct Cut {
    const char* name;
    std::string text;
    int32_t polls;
    size_t entries;
  };
  // The key in poll 1 needs a count of 2, because polls are numbered from 0. Cases built on this
  // text keep its two entries whatever is appended, unless a later flush line is whole.
  const std::string two_polls = kHeader + "0 57 down\n1 57 up\nflush 2\n";
  // In "a second flush" the two entries between the flushes are kept and the voice line after the
  // last is dropped, giving 4 entries and 9 polls. In "cut inside a flush line" the text "flush 1"
  // has no line end, so it must not be read as a count; the clock entry before it goes too.
  const Cut cuts[] = {
      {"the header alone", kHeader, 0, 0},
      {"entries before any flush", kHeader + "0 57 down\n0 57 up\n", 0, 0},
      {"cut at a flush line", two_polls, 2, 2},
      {"whole lines after the flush", two_polls + "2 clock 40\n2 28 down\n", 2, 2},
      {"cut inside an entry", two_polls + "2 cl", 2, 2},
      {"cut inside a flush line", two_polls + "4 clock 9\nflush 1", 2, 2},
      {"cut inside the final line", two_polls + "final 3 state 0123", 2, 2},
      {"a second flush", two_polls + "2 clock 40\n3 28 down\nflush 9\n9 voice 0 3\n", 9, 4},
      {"Windows line ends", kHeader + "0 57 down\r\nflush 1\r\n", 1, 1},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.name);
    Replay replay;
    auto error = parse_replay(cut.text, replay);
    ASSERT_FALSE(error) << error->line << ": " << error->what;
    // A cut file is no error, so this flag is what tells it from a recording that reached its
    // final line.
    EXPECT_FALSE(replay.complete);
    EXPECT_EQ(replay.polls, cut.polls);
    EXPECT_EQ(replay.entries.size(), cut.entries);
  }
}

TEST(ReplayFile, ARecordingWithNoEventsAndWindowsLineEndsReads) {
  Replay replay;
  EXPECT_FALSE(parse_replay(kHeader + kFinal, replay));
  EXPECT_TRUE(replay.entries.empty());
  // Each part loses its newline and gets a carriage return and newline instead. The return must
  // not be taken as part of the version in the header or of the last hash in the final line.
  std::string crlf =
      kHeader.substr(0, kHeader.size() - 1) + "\r\n3 57 down\r\n" + kFinal.substr(0, kFinal.size() - 1) + "\r\n";
  EXPECT_FALSE(parse_replay(crlf, replay));
  EXPECT_EQ(replay.entries.size(), 1u);
}

struct BadFile {
  const char* name;
  std::string text;
  // Counted from 1, the line on which the fault is noticed. For a count that disagrees with
  // earlier lines this is the flush or final line, not the event.
  int line;
  const char* what;  // the start of the message
};

// Used twice: on the parser alone and through a whole replay run. The over-long line is 9
// characters plus 4088 spaces, 4097 in all, one past the limit. The binary case splits its literal
// because the E of ELF is a hex digit and would otherwise join the escape before it.
const BadFile kBadFiles[] = {
    {"empty", "", 1, "empty"},
    {"not a replay", "PASS KEY down\n", 1, "not a zentharax replay"},
    {"a binary file",
     std::string("\x7f"
                 "ELF\x02\x01\x01",
                 7),
     1, "not a zentharax replay"},
    {"a header cut short", "zentharax-replay 2 vers", 1, "not a zentharax replay: its first line has no end"},
    {"another game version", "zentharax-replay 2 version=0.0.9\n" + kFinal, 1, "recorded by zentharax '0.0.9'"},
    {"the first format", std::string("zentharax-replay 1 ") + ZX_VERSION + "\n" + kFinal, 1,
     "recorded in replay format '1'; this is zentharax " ZX_VERSION ", which reads formats 2 to 4 only"},
    {"a later format", std::string("zentharax-replay 5 version=") + ZX_VERSION + "\n" + kFinal, 1,
     "recorded in replay format '5'"},
    {"no version field", "zentharax-replay 2\n" + kFinal, 1, "the header has no version= field"},
    {"an unknown header field", kHeader.substr(0, kHeader.size() - 1) + " seed=4\n" + kFinal, 1,
     "an unknown header field 'seed'"},
    {"a header field without its value", "zentharax-replay 2 " ZX_VERSION "\n" + kFinal, 1,
     "a header field without '='"},
    {"garbled event", kHeader + "3 57 sideways\n" + kFinal, 2, "expected: POLL SCANCODE"},
    {"a word for a poll", kHeader + "three 57 down\n" + kFinal, 2, "not a poll number"},
    {"a negative poll", kHeader + "-3 57 down\n" + kFinal, 2, "not a poll number"},
    {"a poll of minus 0", kHeader + "-0 57 down\n" + kFinal, 2, "not a poll number"},
    {"out of order", kHeader + "5 57 down\n4 57 up\n" + kFinal, 3, "out of order: poll 4 after poll 5"},
    {"scancode 256", kHeader + "3 256 down\n" + kFinal, 2, "not a scancode 0 to 255: '256'"},
    {"scancode -1", kHeader + "3 -1 down\n" + kFinal, 2, "not a scancode 0 to 255: '-1'"},
    {"a clock below 0", kHeader + "3 clock -1\n" + kFinal, 2, "expected: POLL clock"},
    {"a clock past 32 bits", kHeader + "3 clock 4294967296\n" + kFinal, 2, "expected: POLL clock"},
    {"voice 5", kHeader + "3 voice 5 0\n" + kFinal, 2, "expected: POLL voice"},
    {"a voice without its level", kHeader + "3 voice 0\n" + kFinal, 2, "expected: POLL voice"},
    {"an empty line", kHeader + "\n" + kFinal, 2, "an empty line"},
    {"a line of 4097 characters", kHeader + "3 57 down" + std::string(4088, ' ') + "\n" + kFinal, 2,
     "a line of more than 4096 characters"},
    {"a short hash", kHeader + "final 40 state 0123 frame fedcba9876543210\n", 2, "expected: final POLLS"},
    {"upper-case hash", kHeader + "final 40 state 0123456789ABCDEF frame fedcba9876543210\n", 2,
     "expected: final POLLS"},
    {"a short sound-start hash", kHeader + "final 40 state 0123456789abcdef frame fedcba9876543210 starts 12\n", 2,
     "expected: final POLLS"},
    {"the sound-start hash misnamed",
     kHeader + "final 40 state 0123456789abcdef frame fedcba9876543210 sound 00112233445566ff\n", 2,
     "expected: final POLLS"},
    {"the sound-start hash without its name",
     kHeader + "final 40 state 0123456789abcdef frame fedcba9876543210 00112233445566ff\n", 2, "expected: final POLLS"},
    {"fewer polls than its events", kHeader + "50 clock 3\n" + kFinal, 3, "the run made 40 polls"},
    {"a key event in a poll that never ended", kHeader + "40 57 down\n" + kFinal, 3,
     "the run made 40 polls, but a key event stands in poll 40"},
    {"a line after the final line", kHeader + kFinal + "41 57 down\n", 3, "a line after the final line"},
    {"a flush without its count", kHeader + "flush\n", 2, "expected: flush POLLS"},
    {"a flush of a word", kHeader + "flush all\n", 2, "not a count of polls: 'all'"},
    {"a flush before its events", kHeader + "7 clock 3\nflush 6\n", 3, "the run made 6 polls, but an event"},
    {"a flush inside a poll with a key event", kHeader + "6 57 down\nflush 6\n", 3,
     "the run made 6 polls, but a key event stands in poll 6"},
    {"a flush that goes back", kHeader + "flush 9\nflush 8\n", 3, "the run made 8 polls, but an earlier flush"},
    {"a final line short of the last flush", kHeader + "flush 41\n" + kFinal, 3,
     "the run made 40 polls, but an earlier flush"},
    // Ten hours of polls at 60 a second is the most any recording holds.
    {"a final line past ten hours", kHeader + "final 2160001 state 0123456789abcdef frame fedcba9876543210\n", 2,
     "a run of 2160001 polls; a recording holds at most 2160000 (10 hours at 60 a second)"},
    {"the largest final count", kHeader + "final 2147483647 state 0123456789abcdef frame fedcba9876543210\n", 2,
     "a run of 2147483647 polls"},
    {"a flush past ten hours", kHeader + "flush 40\nflush 2160001\n", 3, "a run of 2160001 polls"},
    // A whole run's recorder flushes at least once a second, and passes come
    // at most 120 a second: the final count stands within 600 of the last.
    {"a final count far past the last flush",
     kHeader + "flush 40\nfinal 641 state 0123456789abcdef frame fedcba9876543210\n", 3,
     "the run made 641 polls, but its last flush line says 40, and a recording flushes at least once a second"},
    {"a final count far past the start", kHeader + "final 601 state 0123456789abcdef frame fedcba9876543210\n", 2,
     "the run made 601 polls, but its last flush line says 0"},
};

// The accepted side of the limits whose refused side is in kBadFiles: 2160000 against 2160001, 640
// after a flush at 40 against 641, and 600 with no flush against 601.
TEST(ReplayFile, TenHoursOfPollsAndAFinalCount600PastTheLastFlushRead) {
  struct Case {
    std::string text;
    int32_t polls;
  };
  const Case cases[] = {
      {kHeader + "flush 2160000\nfinal 2160000 state 0123456789abcdef frame fedcba9876543210\n", 2160000},
      {kHeader + "flush 40\nfinal 640 state 0123456789abcdef frame fedcba9876543210\n", 640},
      {kHeader + "final 600 state 0123456789abcdef frame fedcba9876543210\n", 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.polls);
    Replay replay;
    auto error = parse_replay(c.text, replay);
    ASSERT_FALSE(error) << error->what;
    EXPECT_EQ(replay.polls, c.polls);
  }
}

TEST(ReplayFile, EachBadFileNamesItsLine) {
  for (const BadFile& bad : kBadFiles) {
    SCOPED_TRACE(bad.name);
    Replay replay;
    auto error = parse_replay(bad.text, replay);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->line, bad.line);
    // A search from the end limited to position 0 finds the text only as a prefix, so the table
    // may give just the start of a message.
    EXPECT_EQ(error->what.rfind(bad.what, 0), 0u) << error->what;
    // The message is printed as one line after the file and line number, so it may not hold a line
    // end of its own.
    EXPECT_EQ(error->what.find('\n'), std::string::npos);
  }
}

struct Stopped {
  int status;
  std::string stderr_text;
  size_t platform_calls;
};

// The fake platform's call log stays on here, unlike in the longer runs, because its size is the
// evidence that nothing was started. The initializer list runs left to right and after the run, so
// the captured text is complete.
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
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before the replay opens it. Opening also truncates what the case before left.
    std::ofstream(path, std::ios::binary) << bad.text;
    Stopped s = replay_file(path);
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.stderr_text.rfind("zentharax: " + path + ":" + std::to_string(bad.line) + ": " + bad.what, 0), 0u)
        << s.stderr_text;
    // The first line end is also the last character, so exactly one line was printed.
    EXPECT_EQ(s.stderr_text.find('\n'), s.stderr_text.size() - 1);
    EXPECT_EQ(s.platform_calls, 0u);
  }
  std::remove(path.c_str());

  struct Unreadable {
    std::string path;
    const char* reason;
  };
  // These messages name no line, since no content was read. The device is refused by its type:
  // reading it to its end would never finish.
  const Unreadable unreadable[] = {{temp_path("zx_no_such"), "No such file or directory"},
                                   {testing::TempDir(), "a directory, not a regular file"},
                                   {"/dev/zero", "a character device, not a regular file"}};
  for (const Unreadable& u : unreadable) {
    SCOPED_TRACE(u.path);
    Stopped s = replay_file(u.path);
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.stderr_text, "zentharax: " + u.path + ": cannot be read: " + u.reason + "\n");
    EXPECT_EQ(s.platform_calls, 0u);
  }
}

// A record file that cannot be written, or must not be, is reported before
// the platform starts, so a run is never played and then lost, and nothing
// but an older replay is written over.
TEST(ReplayFile, ARecordFileThatCannotOrMustNotBeWrittenStopsTheRunAtStartUp) {
  const std::string notes = temp_path("zx_notes");
  std::ofstream(notes) << "my notes\n";
  // A real data file of the game, so it is compared before and after and never removed.
  const std::string data = data_search_dirs()[1] + "/des.txt";  // beside the test program
  const std::string link = temp_path("zx_link_to_data");
  // Creating a symlink fails where the name already exists, so one left by an earlier run has to
  // go first.
  std::remove(link.c_str());
  ASSERT_EQ(symlink(data.c_str(), link.c_str()), 0);
  struct Case {
    std::string path;
    std::string message;
  };
  // The link case expects the same message as the data file itself: the check has to look at what
  // the link leads to, not at the link's name.
  const Case cases[] = {
      {"/nonexistent-zx-dir/run.replay", "cannot be written: No such file or directory"},
      {testing::TempDir(), "cannot be written: Is a directory"},
      {"/dev/full", "will not record over it: a character device, not a regular file"},
      {notes, "will not record over it: not a zentharax replay"},
      {data, "will not record over it: the game's data file des.txt"},
      {link, "will not record over it: the game's data file des.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The test follows links, so the link case also compares the data file's contents. Devices and
    // directories are left out; reading /dev/full would never end.
    std::string before = std::filesystem::is_regular_file(c.path) ? read_text(c.path) : "";
    FakePlatform fake;
    testing::internal::CaptureStderr();
    int status = run_recorded(fake, c.path, "zentharax");
    std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(text, "zentharax: " + c.path + ": " + c.message + "\n");
    EXPECT_TRUE(fake.calls.empty());
    if (std::filesystem::is_regular_file(c.path)) {
      EXPECT_EQ(read_text(c.path), before);
    }
  }
  std::remove(notes.c_str());
  std::remove(link.c_str());
}

// An older replay (of any format) and an empty file are recorded over.
TEST(ReplayFile, ARecordingGoesOverAnOlderReplayOrAnEmptyFile) {
  const std::string path = temp_path("zx_over");
  // The first text is in format 1, which a replay refuses to read, yet it is enough of a replay to
  // be recorded over.
  for (const std::string& before : {std::string("zentharax-replay 1 0.0.1\n5 57 down\n"), std::string()}) {
    SCOPED_TRACE(before);
    std::ofstream(path) << before;
    FakePlatform fake;
    fake.log_calls = false;
    fake.press(40, 1);  // Escape, held
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_recorded(fake, path, "zentharax"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::string after = read_text(path);
    EXPECT_EQ(after.substr(0, kHeader.size()), kHeader);
    // The header alone would also be there after a run that broke off; the final line shows that
    // the recording was finished.
    EXPECT_NE(after.find("\nfinal "), std::string::npos);
  }
  std::remove(path.c_str());
}

}  // namespace

// The recording goes to a new file beside the record file, put in its place
// once the run has begun: a run that never starts leaves an older replay as
// it was, and a symlink there is replaced, never followed out of its
// directory.
TEST(ReplayFile, ARecordFileChangesOnlyOnceTheRunHasBegun) {
  const std::string path = temp_path("zx_kept_replay");
  const std::string older = "zentharax-replay 1 0.0.1\n5 57 down\n";
  // Two ways to fail at the start: the platform's own start fails, or that succeeds and a video
  // call fails. The older replay must survive both.
  for (bool fail_init : {true, false}) {
    SCOPED_TRACE(fail_init ? "no display" : "no window");
    std::ofstream(path) << older;
    FakePlatform fake;
    fake.log_calls = false;
    fake.fail_init = fail_init;
    fake.fail_video_call = fail_init ? -1 : 0;
    testing::internal::CaptureStderr();
    EXPECT_NE(run_recorded(fake, path, "zentharax"), 0);
    // The text isn't checked, but the capture has to be ended before the next round can begin
    // another.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_text(path), older);
    // The new file's temporary name is the record path with a suffix and the pid. A failed start
    // must leave none behind.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp-" + std::to_string(getpid())));
  }
  std::remove(path.c_str());

  // Removed and not created again, so the link made below leads to nothing. Had the recorder
  // written through the link, this file would appear.
  const std::string outside = temp_path("zx_outside");
  const std::string link = temp_path("zx_dangling");
  std::remove(outside.c_str());
  std::remove(link.c_str());
  ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
  FakePlatform fake;
  fake.log_calls = false;
  fake.press(40, 1);  // Escape, held
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_recorded(fake, link, "zentharax"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The status is taken without following links, here and on the next line. There it tells that
  // the link itself has become a regular file; a status that follows links would also accept a
  // link to one.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(outside)));
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(link)));
  EXPECT_EQ(read_text(link).substr(0, kHeader.size()), kHeader);
  std::remove(link.c_str());
}
