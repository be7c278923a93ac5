// The start and title screens inside the whole program on the fake
// platform, keys scripted poll by poll, judged by the frames presented.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/program.h"
#include "gfx/frame_buffer.h"
#include "platform/display_modes.h"
#include "platform/fake_platform.h"
#include "platform/keys.h"
#include "screens/screen_text.h"
#include "state/game_state.h"

namespace {

using Frame = std::vector<uint8_t>;

// The intro presents and polls 31 times; the start screen's first poll is
// the next one.
constexpr int kStartPoll = 31;

const char* const kStartLines[] = {"Press <Enter> to go full screen", "Press <Esc> to quit",
                                   "Press <c> to continue windowed"};
const char* const kPrompt = "Press SPACE BAR to continue";

struct KeyLine {
  int row;
  const char* text;
};
const KeyLine kKeyList[] = {
    {5, "KEYS:"},
    {8, "       A - UP"},
    {9, "       Z - DOWN"},
    {11, "   SPACE - REVERSE"},
    {13, "   SHIFT - THRUST"},
    {14, "  RETURN - FIRE"},
    {16, "     TAB - SMART BOMB"},
    {17, "       H - HYPERSPACE"},
};

// Black with white text in the given cells.
void put_text(Frame& f, int col, int row, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        uint8_t glyph = game.font_glyphs[static_cast<unsigned char>(text[i]) * kGlyphBytes + r * 8 + c];
        f[(row * 8 + r) * kScreenWidth + (col + static_cast<int>(i)) * 8 + c] = glyph ? colour_table[15] : 0;
      }
    }
  }
}

Frame expected_start_screen() {
  Frame f(kScreenWidth * kScreenHeight, 0);
  for (int i = 0; i < 3; ++i) put_text(f, 3, 14 + i, kStartLines[i]);
  return f;
}

// The title screen as the player sees it: the title letters in yellow, each
// of their eight rows twice, over rows 8 to 23, on red except in row 23; the
// key list; the prompt shown or blanked.
Frame expected_title_screen(bool prompt_shown) {
  Frame f(kScreenWidth * kScreenHeight, 0);
  const std::string title = "ZENTHARAX";
  for (int y = 8; y < 24; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      int cell = x / 8 - 14;
      bool letter = cell >= 0 && cell < 9 &&
                    game.font_glyphs[static_cast<unsigned char>(title[cell]) * kGlyphBytes + (y - 8) / 2 * 8 + x % 8];
      f[y * kScreenWidth + x] = letter ? colour_table[14] : (y <= 22 ? colour_table[4] : 0);
    }
  }
  for (const KeyLine& line : kKeyList) put_text(f, 8, line.row, line.text);
  if (prompt_shown) put_text(f, 6, 21, kPrompt);
  return f;
}

enum class Screen { kOther, kStart, kTitleWithPrompt, kTitleBlank };

struct ScreensRun {
  int status = -1;
  std::vector<Screen> screens;  // of every presented frame
  std::vector<uint32_t> poll_ticks;
  FakePlatform fake;

  int count(Screen s) const { return static_cast<int>(std::count(screens.begin(), screens.end(), s)); }
  int title_frames() const { return count(Screen::kTitleWithPrompt) + count(Screen::kTitleBlank); }
  int first(Screen s) const {
    auto it = std::find(screens.begin(), screens.end(), s);
    return it == screens.end() ? -1 : static_cast<int>(it - screens.begin());
  }
};

void record_tick(int, void* context) {
  ScreensRun& run = *static_cast<ScreensRun*>(context);
  run.poll_ticks.push_back(run.fake.ticks());
}

// Runs the program; script adds the keys. Every presented frame is then
// compared whole with the two screens.
void run_program_with(ScreensRun& run, void (*script)(FakePlatform&)) {
  run.fake.keep_frames = true;
  run.fake.after_poll = record_tick;
  run.fake.after_poll_context = &run;
  script(run.fake);
  testing::internal::CaptureStderr();
  run.status = run_program(run.fake);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(screen_text::font_draws("ZENTHARAXPress<>SPACE")) << "no font was loaded";
  const Frame start = expected_start_screen();
  const Frame shown = expected_title_screen(true);
  const Frame blank = expected_title_screen(false);
  for (const Frame& f : run.fake.frames) {
    run.screens.push_back(f == start   ? Screen::kStart
                          : f == shown ? Screen::kTitleWithPrompt
                          : f == blank ? Screen::kTitleBlank
                                       : Screen::kOther);
  }
}

TEST(Screens, EnterSwitchesToFullScreenBeforeTheTitleIsShown) {
  ScreensRun run;
  run_program_with(run, [](FakePlatform& f) {
    f.tap(kStartPoll, key::kEnter);
    f.tap(kStartPoll + 5, key::kSpace);
    f.press(kStartPoll + 8, key::kEscape);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.fake.modes, (std::vector<VideoMode>{kStartupMode, kF1Mode, kShutdownMode}));
  EXPECT_EQ(run.first(Screen::kStart), kStartPoll);
  EXPECT_EQ(run.count(Screen::kStart), 1);
  // The extra poll that applies the F1 latch comes before the title's first
  // frame.
  int title = run.first(Screen::kTitleWithPrompt);
  ASSERT_EQ(title, kStartPoll + 1);
  const auto& calls = run.fake.calls;
  auto full_screen = std::find(calls.begin(), calls.end(), "set_video_mode 320x256 fullscreen doublebuf");
  ASSERT_NE(full_screen, calls.end());
  EXPECT_EQ(std::count(calls.begin(), full_screen, "present"), title);
  EXPECT_EQ(run.title_frames(), 4);  // polls 33 to 36
}

TEST(Screens, EscapeOnTheStartScreenEndsTheProgramWithoutTheTitle) {
  ScreensRun run;
  run_program_with(run, [](FakePlatform& f) { f.press(kStartPoll, key::kEscape); });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.count(Screen::kStart), 1);
  EXPECT_EQ(run.title_frames(), 0);
  EXPECT_EQ(run.fake.presents, kStartPoll + 1);  // the intro and one start frame, no pass
  EXPECT_EQ(run.fake.modes, (std::vector<VideoMode>{kStartupMode, kShutdownMode}));
}

TEST(Screens, EscapeTappedWithinOnePollSkipsTheTitleAndStartsAGame) {
  ScreensRun run;
  run_program_with(run, [](FakePlatform& f) {
    f.tap(kStartPoll, key::kEscape);
    f.press(kStartPoll + 10, key::kEscape);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.title_frames(), 0);
  // Ten passes of the game, each presenting a frame of play.
  EXPECT_EQ(run.fake.presents, kStartPoll + 1 + 10);
  EXPECT_EQ(run.count(Screen::kOther), kStartPoll + 10);
  EXPECT_EQ(game.lives, 3);
  EXPECT_EQ(game.wave, 1);
}

struct ModeKeyCase {
  bool on_title;
  int key;
  VideoMode mode;
};

TEST(Screens, DisplayModeKeysWorkOnBothScreensAndTheScreenGoesOn) {
  const ModeKeyCase cases[] = {
      {false, key::kF2, kF2Mode}, {false, key::kF3, kF3Mode}, {true, key::kF2, kF2Mode}, {true, key::kF3, kF3Mode}};
  for (const ModeKeyCase& c : cases) {
    static const ModeKeyCase* current;
    current = &c;
    ScreensRun run;
    // C in poll 33 ends the start screen, Space in poll 37 the title; the
    // display key comes in 32 or 35.
    run_program_with(run, [](FakePlatform& f) {
      f.tap(current->on_title ? kStartPoll + 4 : kStartPoll + 1, static_cast<uint8_t>(current->key));
      f.tap(kStartPoll + 2, key::kC);
      f.tap(kStartPoll + 6, key::kSpace);
      f.press(kStartPoll + 8, key::kEscape);
    });
    SCOPED_TRACE(testing::Message() << (c.on_title ? "title" : "start") << " screen, key " << c.key);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.fake.modes, (std::vector<VideoMode>{kStartupMode, c.mode, kShutdownMode}));
    EXPECT_EQ(run.count(Screen::kStart), 3);
    EXPECT_EQ(run.title_frames(), 4);
  }
}

TEST(Screens, SpaceBeforeTheTitleDoesNotSkipIt) {
  for (int space_poll : {5, kStartPoll}) {
    static int poll;
    poll = space_poll;
    ScreensRun run;
    run_program_with(run, [](FakePlatform& f) {
      f.tap(poll, key::kSpace);
      f.tap(kStartPoll + 1, key::kC);
      f.tap(kStartPoll + 9, key::kSpace);
      f.press(kStartPoll + 11, key::kEscape);
    });
    SCOPED_TRACE(testing::Message() << "Space in poll " << space_poll);
    EXPECT_EQ(run.count(Screen::kStart), 2);
    EXPECT_EQ(run.title_frames(), 8);  // polls 33 to 40
  }
}

TEST(Screens, TitleShowsDoubledYellowLettersOnARedBandAndTheKeys) {
  ScreensRun run;
  run_program_with(run, [](FakePlatform& f) {
    f.tap(kStartPoll, key::kC);
    f.tap(kStartPoll + 2, key::kSpace);
    f.press(kStartPoll + 4, key::kEscape);
  });
  // The whole first title frame, pixel for pixel.
  ASSERT_EQ(run.screens.at(kStartPoll + 1), Screen::kTitleWithPrompt);
  const Frame& title = run.fake.frames[kStartPoll + 1];
  // And in plain figures, for a reader: the band, its black last row, the
  // letters doubled.
  int yellow = 0;
  for (int y = 8; y < 24; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      uint8_t p = title[y * kScreenWidth + x];
      yellow += p == colour_table[14];
      if (x < 112 || x >= 184) {
        EXPECT_EQ(p, y < 23 ? colour_table[4] : 0) << x << ", " << y;
      }
      if (y % 2) {  // the same letter pixels as the row above
        EXPECT_EQ(p == colour_table[14], title[(y - 1) * kScreenWidth + x] == colour_table[14]) << x << ", " << y;
      }
    }
  }
  EXPECT_GT(yellow, 0);
  for (int x = 0; x < kScreenWidth; ++x) {
    EXPECT_EQ(title[7 * kScreenWidth + x], 0);
    EXPECT_EQ(title[24 * kScreenWidth + x], 0);
  }
}

TEST(Screens, PromptShowsFor4PassesThenBlinks5Off5OnAtLeast100MsAPass) {
  ScreensRun run;
  run_program_with(run, [](FakePlatform& f) {
    f.tap(kStartPoll, key::kC);
    f.tap(kStartPoll + 25, key::kSpace);
    f.press(kStartPoll + 27, key::kEscape);
  });
  std::string pattern;
  for (int i = kStartPoll + 1; i <= kStartPoll + 25; ++i) {
    Screen s = run.screens[i];
    pattern += s == Screen::kTitleWithPrompt ? 'V' : (s == Screen::kTitleBlank ? '-' : '?');
  }
  EXPECT_EQ(pattern, "VVVV-----VVVVV-----VVVVV-");
  for (int poll = kStartPoll + 2; poll <= kStartPoll + 25; ++poll) {
    EXPECT_GE(run.poll_ticks[poll] - run.poll_ticks[poll - 1], 100u) << "poll " << poll;
  }
}

}  // namespace
