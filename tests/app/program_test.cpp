// main's whole run on the fake platform: start-up order, the failures, the
// intro, display modes and shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/program.h"
#include "gfx/data_file_fixtures.h"
#include "platform/display_modes.h"
#include "platform/fake_platform.h"
#include "platform/keys.h"
#include "sound/synth.h"
#include "state/game_state.h"

namespace {

// The fake counts polls from 0, so the intro owns polls 0 to 30 and a key scheduled for poll 31
// lands in the first one after it.
constexpr int kIntroPolls = 31;

struct ProgramRun {
  int status;
  std::string stderr_text;
};

// The capture is closed only after run_program has returned, so stderr_text holds everything the
// run wrote. Each capture must be paired with its read, because gtest allows one stderr capturer
// at a time.
ProgramRun run(FakePlatform& fake) {
  testing::internal::CaptureStderr();
  int status = run_program(fake);
  return {status, testing::internal::GetCapturedStderr()};
}

// Escape pressed in the first poll after the intro ends the program whatever
// screen that poll belongs to: it leaves the screens, and the main loop finds
// it held.
void quit_after_intro(FakePlatform& fake) { fake.press(kIntroPolls, key::kEscape); }

}  // namespace

TEST(Program, StartsUpInOrderAndShutsDownIntoA256RowWindow) {
  FakePlatform fake;
  quit_after_intro(fake);
  ProgramRun r = run(fake);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.stderr_text, "");

  const std::vector<std::string> start = {"init",
                                          "quit_at_exit",
                                          "open_audio",
                                          "set_window_icon icon.bmp",
                                          "set_video_mode 320x240 window doublebuf",
                                          "pause_audio 0",
                                          "present"};
  // Guards the iterator arithmetic below: with fewer than seven calls, begin() + start.size() and
  // end() - 2 could leave the vector.
  ASSERT_GE(fake.calls.size(), start.size());
  EXPECT_EQ(std::vector<std::string>(fake.calls.begin(), fake.calls.begin() + start.size()), start);
  const std::vector<std::string> end = {"set_video_mode 320x256 window", "close_audio"};
  // Only the first seven and the last two calls are compared. The presents in between are left
  // out, so the test does not depend on how many frames were shown.
  EXPECT_EQ(std::vector<std::string>(fake.calls.end() - 2, fake.calls.end()), end);
  EXPECT_EQ(fake.mode(), kShutdownMode);
  EXPECT_FALSE(fake.audio_open);
}

TEST(Program, OpensAudioWithTheExactRequest) {
  FakePlatform fake;
  quit_after_intro(fake);
  run(fake);
  ASSERT_TRUE(fake.audio.has_value());
  EXPECT_EQ(fake.audio->frequency, 22050);
  EXPECT_TRUE(fake.audio->signed_8bit);
  EXPECT_EQ(fake.audio->channels, 1);
  EXPECT_EQ(fake.audio->samples, 1024);
  EXPECT_EQ(fake.audio->callback, &audio_callback);
  EXPECT_EQ(fake.audio->user_data, &synth);
  EXPECT_EQ(synth.voice_count, 3);
}

// The audio starts 300 ms after the window opens; the program ends 200 ms
// after the main loop, in the closing window, and closes audio 200 ms later.
TEST(Program, WaitsBeforeStartingAudioAndAroundTheClosingMode) {
  // Each override notes the fake's clock before it forwards the call, so a time in the list is the
  // moment the program made the call.
  struct Timed : FakePlatform {
    std::vector<std::pair<std::string, uint64_t>> at;
    bool set_video_mode(const VideoMode& m) override {
      at.push_back({"mode", now_us()});
      return FakePlatform::set_video_mode(m);
    }
    void pause_audio(bool p) override {
      at.push_back({"pause", now_us()});
      FakePlatform::pause_audio(p);
    }
    void close_audio() override {
      at.push_back({"close", now_us()});
      FakePlatform::close_audio();
    }
    void present(const uint8_t* f) override {
      // A run of presents is stored as its first one only, which keeps the other events next to
      // each other. Calling back() needs a non-empty list; that holds because the start-up mode
      // switch comes before the first present.
      if (at.back().first != "present") at.push_back({"present", now_us()});
      FakePlatform::present(f);
    }
  } fake;
  quit_after_intro(fake);
  run(fake);
  ASSERT_GE(fake.at.size(), 5u);
  EXPECT_EQ(fake.at[0].first, "mode");
  EXPECT_EQ(fake.at[1].first, "pause");
  // The two bounds allow less than 1 ms beyond the wait: 300000 to 300999 microseconds pass.
  EXPECT_GE(fake.at[1].second - fake.at[0].second, 300000u);
  EXPECT_LT(fake.at[1].second - fake.at[0].second, 301000u);
  // The last two events must be the closing mode and the close. A present between them would take
  // the mode's place and fail the check.
  const auto& close = fake.at[fake.at.size() - 1];
  const auto& mode = fake.at[fake.at.size() - 2];
  EXPECT_EQ(close.first, "close");
  EXPECT_EQ(mode.first, "mode");
  EXPECT_GE(close.second - mode.second, 200000u);
  EXPECT_LT(close.second - mode.second, 201000u);
}

TEST(Program, StartUpFailuresReportAndEnd) {
  struct Case {
    const char* what;
    bool fail_init, fail_audio;
    // Index, from 0, of the set_video_mode call that fails; -1 lets them all succeed. Start-up
    // makes call 0.
    int fail_video_call;
    int status;
    std::string message;
    // The failing call is counted too: init alone gives 1, init, quit_at_exit and open_audio give
    // 3, and the icon and the mode switch bring it to 5.
    size_t calls;  // platform calls made before giving up
  };
  const Case cases[] = {
      {"SDL_Init", true, false, -1, 1, "Couldn't initialize SDL: no driver\n", 1},
      {"audio", false, true, -1, -1,
       "Couldn't open audio: no driver\n"
       "zentharax: no sound device could be opened; zentharax --no-sound plays without sound\n",
       3},
      {"video", false, false, 0, 1, "Couldn't set 320x240x8 video mode: no driver\n", 5},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.fail_init = c.fail_init;
    fake.fail_audio = c.fail_audio;
    fake.fail_video_call = c.fail_video_call;
    fake.error_text = "no driver";
    ProgramRun r = run(fake);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.stderr_text, c.message) << c.what;
    EXPECT_EQ(fake.calls.size(), c.calls) << c.what;
    EXPECT_EQ(fake.presents, 0) << c.what;
    EXPECT_TRUE(fake.modes.empty()) << c.what;
  }
}

// The data files are read before the platform is touched: a bad one ends the
// program with one line naming the file and line, a doubtful one is a warning
// line and the game plays on.
TEST(Program, DataFilesAreReportedInOneLineAndABadOneStopsBeforeThePlatform) {
  auto pixels = [](int, int, int) { return '1'; };
  auto rows = [](int) { return std::string(16, '0'); };
  std::vector<std::string> sheet = split_lines(sheet_text(pixels));
  sheet[17][6] = 'z';
  std::vector<std::string> short_font = split_lines(font_text(rows));
  short_font.resize(50);
  std::vector<std::string> odd_font = split_lines(font_text(rows));
  odd_font[1][5] = 'a';
  struct Case {
    const char* what;
    const char* name;
    std::string text;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"a bad pixel", "des.txt", joined_lines(sheet), 1,
       "zentharax: des.txt:18: character 'z' at column 7 is not a pixel character '0' to '?'\n"},
      {"a short font", "charset.txt", joined_lines(short_font), 1,
       "zentharax: charset.txt:51: the file ends here, but 96 lines are needed (character codes 32 to 127)\n"},
      {"a lower-case digit", "charset.txt", joined_lines(odd_font), 0,
       "zentharax: charset.txt:2: warning: character 'a' at column 6 is not a hex digit 0-9 or A-F; it counts as 0\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write(c.name, c.text);
    // Declared after dir, so it is destroyed first, while the scratch directory still exists.
    InDirectory here(dir.path());
    FakePlatform fake;
    // Matters only for the warning case, which goes on to play; the two fatal cases end before any
    // poll.
    quit_after_intro(fake);
    ProgramRun r = run(fake);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.stderr_text, c.message) << c.what;
    // Ties the two outcomes together: a non-zero status must come with no platform call at all,
    // and a zero status with some.
    EXPECT_EQ(fake.calls.empty(), c.status != 0) << c.what;
  }
}

TEST(Program, IntroShowsThirtyOneFramesOfMovingBands) {
  FakePlatform fake;
  fake.keep_frames = true;
  quit_after_intro(fake);
  run(fake);
  ASSERT_GE(fake.frames.size(), 31u);
  for (int i = 0; i < 31; ++i) {
    const std::vector<uint8_t>& f = fake.frames[i];
    // Samples rows 0, 17, 34 up to 238. Each is checked at its first and last column, since a band
    // has one colour across the whole row.
    for (int r = 0; r < 240; r += 17) {
      EXPECT_EQ(f[r * 320], (i + r) % 256) << "frame " << i << " row " << r;
      EXPECT_EQ(f[r * 320 + 319], (i + r) % 256) << "frame " << i << " row " << r;
    }
  }
  // The sampling stops at row 238, so the bottom row is checked here: 30 + 239 = 269, which
  // becomes 13.
  EXPECT_EQ(fake.frames[30][239 * 320], (30 + 239) % 256);  // wraps past 255
}

TEST(Program, IntroLastsAboutHalfASecondAtTheDisplaysRhythm) {
  FakePlatform fake;
  quit_after_intro(fake);
  struct Clock {
    FakePlatform* fake;
    uint64_t first = 0, last = 0;
  } clock{&fake};
  fake.after_poll_context = &clock;
  // The hook is given its state through the void pointer, so the lambda captures nothing and
  // reaches the clock through that pointer.
  fake.after_poll = [](int poll, void* c) {
    auto* k = static_cast<Clock*>(c);
    if (poll == 0) k->first = k->fake->now_us();
    if (poll == 30) k->last = k->fake->now_us();
  };
  run(fake);
  // From poll 0 to poll 30 there are 30 gaps between 31 polls, hence 30 periods and not 31.
  EXPECT_EQ(clock.last - clock.first, 30 * Platform::kDisplayPeriodUs);
}

TEST(Program, DisplayModeKeysDuringTheIntroApplyInOrder) {
  // Width, height, full screen, double-buffered: the figures themselves, not
  // the game's constants, so a key switched to another mode fails here.
  const VideoMode start{320, 240, false, true};
  const VideoMode f1{320, 256, true, true};
  const VideoMode f2{320, 240, true, true};
  const VideoMode f3{320, 256, false, false};
  const VideoMode shutdown{320, 256, false, false};
  struct Case {
    std::vector<int> keys;
    // The modes expected between the start-up and the shutdown mode, in the order they are set.
    std::vector<VideoMode> switches;
  };
  // The order of the taps does not matter: 61 tapped before 59 still gives f1 and then f3, so keys
  // found in one poll are applied as 59, 60, 61.
  const Case cases[] = {
      {{59}, {f1}},
      {{60}, {f2}},
      {{61}, {f3}},
      {{61, 59}, {f1, f3}},  // F1 first, F3 last wins
      {{60, 59, 61}, {f1, f2, f3}},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    // All keys of a case are tapped in the same poll, 5, well inside the intro.
    for (int k : c.keys) fake.tap(5, static_cast<uint8_t>(k));
    quit_after_intro(fake);
    run(fake);
    std::vector<VideoMode> expected = {start};
    expected.insert(expected.end(), c.switches.begin(), c.switches.end());
    expected.push_back(shutdown);
    // The whole list is compared, so an extra, missing or repeated switch fails as well as a wrong
    // one.
    EXPECT_EQ(fake.modes, expected) << "first key " << c.keys[0];
  }
}

TEST(Program, FailedModeSwitchKeepsThePreviousSurface) {
  FakePlatform fake;
  fake.fail_video_call = 1;  // the F2 switch
  fake.tap(3, key::kF2);
  quit_after_intro(fake);
  ProgramRun r = run(fake);
  EXPECT_EQ(r.status, 0);
  // A failed switch adds no entry to modes. Call 0 is the start-up mode, call 1 fails, and call 2
  // is the shutdown mode, which still succeeds.
  EXPECT_EQ(fake.modes, (std::vector<VideoMode>{kStartupMode, kShutdownMode}));
}

TEST(Program, PresentsByTheSurfacesPitch) {
  FakePlatform fake;
  // Each surface row is 64 bytes longer than the 320 visible columns, so a copy that assumed rows
  // of 320 would drift.
  fake.pitch = 384;
  quit_after_intro(fake);
  // Look at the surface while the intro runs: frame 4 is on it after poll 4.
  struct Probe {
    FakePlatform* fake;
    std::vector<uint8_t> surface;
  } probe{&fake, {}};
  fake.after_poll_context = &probe;
  fake.after_poll = [](int poll, void* c) {
    auto* p = static_cast<Probe*>(c);
    // Copies the surface at that moment, because later presents overwrite it.
    if (poll == 4) p->surface = p->fake->surface;
  };
  run(fake);
  // Also stops the test before the indexing below if poll 4 never came and the copy is still
  // empty.
  ASSERT_EQ(probe.surface.size(), 384u * 240);
  for (int y : {0, 1, 100, 239}) {
    EXPECT_EQ(probe.surface[y * 384], (4 + y) % 256) << y;
    EXPECT_EQ(probe.surface[y * 384 + 319], (4 + y) % 256) << y;
    // The first padding byte must stay untouched. Rows packed at 320 bytes would put row 1's first
    // pixel, 5, at byte 320 of row 0.
    EXPECT_EQ(probe.surface[y * 384 + 320], 0) << "beyond the 320 columns, row " << y;
  }
}
