// A scripted session recorded through the fake platform and replayed: the
// same frames and state at every poll, the same sound starts, also where the
// replaying machine's clock and audio differ from the recording one's; what
// the viewer's own keys do; and a run that leaves its recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include <unistd.h>
#include <vector>

#include "app/replay_runs.h"
#include "enemies/abduction.h"
#include "platform/display_modes.h"
#include "platform/fake_platform.h"
#include "platform/keys.h"
#include "replay/state_hash.h"
#include "sim/sound_start_log.h"
#include "sound/siren.h"
#include "state/game_state.h"

namespace {

// A file of this process's own: ctest runs the tests of a file side by side.
std::string temp_path(const char* name) {
  return testing::TempDir() + name + "_" + std::to_string(getpid()) + ".replay";
}

constexpr int kIntroPolls = 31;
constexpr int kEscapePoll = 2400;
// From outside, in every run at these polls: a rescue award, so the session
// reads the clock (the award's sound is timed by it), and the siren, whose
// busy rule reads voice 2 (the noise cue of enemy shots reads voice 0).
constexpr int kAwardPoll = 600;
constexpr int kSirenPoll = 1800;

struct Session {
  FakePlatform fake;
  std::vector<uint64_t> states;  // by poll
  std::vector<uint64_t> frames;
  std::vector<std::string> sounds;
  uint64_t final_state = 0;  // when the program has ended
  uint64_t final_frame = 0;
  int status = -1;
  std::string stderr_text;
  std::string stdout_text;
};

void note_poll(int poll, void* context) {
  auto* s = static_cast<Session*>(context);
  s->states.push_back(hash_game_state());
  s->frames.push_back(hash_frame());
  if (poll == kAwardPoll) start_award(1, game.ship_x, 120.0f, 1);
  if (poll == kSirenPoll) start_siren();
}

void prepare(Session& s) {
  s.fake.log_calls = false;
  s.fake.drive_audio = true;
  s.fake.after_poll = note_poll;
  s.fake.after_poll_context = &s;
}

// Through the screens into play: thrust, fire, climb and dive, reverse, a
// smart bomb and a hyperspace jump, then Escape.
void script_keys(FakePlatform& fake) {
  fake.tap(kIntroPolls, key::kC);
  fake.tap(kIntroPolls + 1, key::kSpace);
  fake.press(40, key::kRightShift);
  fake.release(400, key::kRightShift);
  for (int p = 45; p < 2200; p += 7) fake.tap(p, key::kEnter);
  fake.press(100, key::kA);
  fake.release(130, key::kA);
  fake.press(200, key::kZ);
  fake.release(240, key::kZ);
  for (int p : {300, 700, 1300}) fake.tap(p, key::kSpace);
  fake.press(1000, key::kRightShift);
  fake.release(1600, key::kRightShift);
  fake.tap(500, key::kTab);
  fake.tap(900, key::kH);
  fake.press(kEscapePoll, key::kEscape);
}

// Plays the scripted session on a prepared session's platform and records it.
int record(Session& s, const std::string& path) {
  script_keys(s.fake);
  SoundStartLog sounds(s.fake);
  testing::internal::CaptureStderr();
  s.status = run_recorded(sounds, path, "zentharax");
  s.stderr_text = testing::internal::GetCapturedStderr();
  s.final_state = hash_game_state();
  s.final_frame = hash_frame();
  s.sounds = sounds.starts;
  return s.status;
}

void replay(Session& s, const std::string& path) {
  SoundStartLog sounds(s.fake);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  s.status = run_replayed(sounds, path, "zentharax");
  s.stderr_text = testing::internal::GetCapturedStderr();
  s.stdout_text = testing::internal::GetCapturedStdout();
  s.final_state = hash_game_state();
  s.final_frame = hash_frame();
  s.sounds = sounds.starts;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

class ReplayRoundTrip : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    path_ = temp_path("zx_round_trip");
    recorded_ = new Session;
    prepare(*recorded_);
    record(*recorded_, path_);
  }
  static void TearDownTestSuite() {
    delete recorded_;
    std::remove(path_.c_str());
  }

  static std::string path_;
  static Session* recorded_;
};

std::string ReplayRoundTrip::path_;
Session* ReplayRoundTrip::recorded_ = nullptr;

TEST_F(ReplayRoundTrip, TheRecordingHoldsEveryKindOfInputAndTheFinalFingerprints) {
  ASSERT_EQ(recorded_->status, 0) << recorded_->stderr_text;
  std::string text = read_file(path_);
  EXPECT_EQ(text.substr(0, text.find('\n')), std::string("zentharax-replay 2 version=") + ZX_VERSION);
  EXPECT_NE(text.find("\n31 46 down\n31 46 up\n32 57 down\n"), std::string::npos);
  EXPECT_NE(text.find(" clock "), std::string::npos);
  EXPECT_NE(text.find(" voice 0 "), std::string::npos);
  EXPECT_NE(text.find("\n1800 voice 2 0\n"), std::string::npos);
  // The run's last poll is the one with Escape; the fingerprints are those
  // the program ended with, and the sound starts'.
  char final_line[96];
  std::snprintf(final_line, sizeof final_line, "final %d state %016llx frame %016llx starts ", kEscapePoll + 1,
                static_cast<unsigned long long>(recorded_->final_state),
                static_cast<unsigned long long>(recorded_->final_frame));
  std::string last = text.substr(text.rfind("final "));
  EXPECT_EQ(last.substr(0, std::strlen(final_line)), final_line);
  EXPECT_EQ(last.size(), std::strlen(final_line) + 17) << last;
  EXPECT_EQ(recorded_->fake.polls, kEscapePoll + 1);
}

TEST_F(ReplayRoundTrip, AReplayGivesTheSameFramesStateAndSoundStartsAtEveryPoll) {
  Session s;
  prepare(s);
  replay(s, path_);
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.stderr_text, "");
  // One line says so, with the fingerprints it ended on.
  std::string final_line = read_file(path_).substr(read_file(path_).rfind("final ") + 6);
  EXPECT_EQ(s.stdout_text, "zentharax: " + path_ + ": the replay ended on its recorded fingerprints, " +
                               final_line.substr(0, final_line.find(' ')) +
                               " polls:" + final_line.substr(final_line.find(' ')));
  ASSERT_EQ(s.frames.size(), recorded_->frames.size());
  for (size_t p = 0; p < s.frames.size(); ++p) {
    ASSERT_EQ(s.frames[p], recorded_->frames[p]) << "poll " << p;
    ASSERT_EQ(s.states[p], recorded_->states[p]) << "poll " << p;
  }
  EXPECT_GT(recorded_->sounds.size(), 20u);
  EXPECT_EQ(s.sounds, recorded_->sounds);
  EXPECT_EQ(s.final_frame, recorded_->final_frame);
}

// Another machine: its clock started long before, its sound card plays
// nothing back to the game. The readings come from the recording.
TEST_F(ReplayRoundTrip, ClockAndVoiceReadingsComeFromTheRecording) {
  Session s;
  prepare(s);
  s.fake.drive_audio = false;
  s.fake.advance_us(12'345'678'000);
  replay(s, path_);
  EXPECT_EQ(s.status, 0) << s.stderr_text;
  ASSERT_EQ(s.states.size(), recorded_->states.size());
  for (size_t p = 0; p < s.states.size(); ++p) ASSERT_EQ(s.states[p], recorded_->states[p]) << "poll " << p;

  // The same keys on that machine without the readings go another way: the
  // session depends on them.
  Session live;
  prepare(live);
  live.fake.drive_audio = false;
  live.fake.advance_us(12'345'678'000);
  record(live, temp_path("zx_round_trip_live"));
  std::remove((temp_path("zx_round_trip_live")).c_str());
  EXPECT_NE(live.final_state, recorded_->final_state);
}

// The viewer's F1 switches the display without touching the game; the
// viewer's Escape ends the replay early, and that is no failure.
TEST_F(ReplayRoundTrip, TheViewersDisplayKeysAndEscape) {
  constexpr int kViewerF1 = 500;
  constexpr int kViewerEscape = 1200;
  Session s;
  prepare(s);
  s.fake.tap(kViewerF1, key::kF1);
  s.fake.press(kViewerEscape, key::kEscape);
  replay(s, path_);
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.stderr_text, "");
  EXPECT_NE(std::find(s.fake.modes.begin(), s.fake.modes.end(), kF1Mode), s.fake.modes.end());
  for (int p = 0; p <= kViewerEscape; ++p) ASSERT_EQ(s.states[p], recorded_->states[p]) << "poll " << p;
  // Escape read at the end of its poll ends the run in the next one.
  EXPECT_EQ(s.fake.polls, kViewerEscape + 2);
}

// A well-formed file the run does not follow: each is reported with the
// file and, where there is one, the line, and fails.
TEST_F(ReplayRoundTrip, ARunThatLeavesItsRecordingFails) {
  const std::string text = read_file(path_);
  // The first such line of the game's reads (a flush line's clock is the
  // recorder's own).
  auto first_line_with = [&](const std::string& needle) {
    size_t at = text.find(needle);
    while (text.compare(text.rfind('\n', at) + 1, 6, "flush ") == 0) at = text.find(needle, at + 1);
    size_t start = text.rfind('\n', at) + 1;
    return std::make_pair(start, text.find('\n', at) + 1 - start);
  };
  // The file with the first digit of a final fingerprint changed.
  auto other_first_digit = [&](const std::string& name) {
    size_t at = text.rfind(name) + name.size();
    std::string changed = text;
    changed[at] = changed[at] == '0' ? '1' : '0';
    return changed;
  };
  struct Case {
    const char* name;
    std::function<std::string()> edit;
    const char* expected;
  };
  const Case cases[] = {
      {"a voice reading dropped",
       [&] {
         auto [start, length] = first_line_with(" voice 0 ");
         return text.substr(0, start) + text.substr(start + length);
       },
       "the replay left its recording: line "},
      {"a clock reading changed",
       [&] {
         auto [start, length] = first_line_with(" clock ");
         std::string line = text.substr(start, length);
         return text.substr(0, start) + line.substr(0, line.rfind(' ')) + " 1\n" + text.substr(start + length);
       },
       "the replay ended with state "},
      {"a voice reading the run never takes",
       [&] {
         // Poll 1501 taps Enter; nothing is read between polls 1500 and 1501.
         size_t at = text.find("\n1501 ") + 1;
         return text.substr(0, at) + "1501 voice 2 0\n" + text.substr(at);
       },
       "the replay left its recording: line "},
      {"more polls recorded than the run makes",
       [&] {
         size_t at = text.rfind("final ");
         return text.substr(0, at) + "final " + std::to_string(kEscapePoll + 5) + text.substr(text.find(' ', at + 6));
       },
       "the run ended after 2401 polls; the recording has 2405"},
      {"fewer polls recorded than the run makes",
       [&] {
         std::istringstream lines(text);
         std::string kept, line;
         while (std::getline(lines, line)) {
           // Its events and flush lines before poll 2000, as a recording
           // cut there would hold them.
           bool flush = line.rfind("flush ", 0) == 0;
           bool kept_line =
               kept.empty() || (line.rfind("final", 0) != 0 && std::stoi(flush ? line.substr(6) : line) < 2000);
           if (kept_line) kept += line + "\n";
         }
         return kept + "final 2000" + text.substr(text.find(" state", text.rfind("final ")));
       },
       "the run goes on past the recording's 2000 polls"},
      {"other sound starts", [&] { return other_first_digit(" starts "); },
       "the replay's sound starts have the fingerprint "},
      {"other final fingerprints", [&] { return other_first_digit(" state "); }, "the replay ended with state "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = temp_path("zx_departure");
    write_file(path, c.edit());
    Session s;
    prepare(s);
    replay(s, path);
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.stderr_text.rfind("zentharax: " + path + ": ", 0), 0u) << s.stderr_text;
    EXPECT_NE(s.stderr_text.find(c.expected), std::string::npos) << s.stderr_text;
    EXPECT_EQ(std::count(s.stderr_text.begin(), s.stderr_text.end(), '\n'), 1) << s.stderr_text;
    std::remove(path.c_str());
  }
}

}  // namespace
