// The main loop's pass: presentation choice, freezing, the function keys and
// pacing, on the fake platform.
#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "app/program.h"
#include "enemies/setup.h"
#include "platform/fake_platform.h"
#include "platform/keys.h"
#include "sound/siren.h"
#include "sound/synth.h"
#include "support/fresh_game.h"

namespace {

class MainLoop : public FreshGame {
 protected:
  void SetUp() override {
    FreshGame::SetUp();
    init_game();
    new_game();
    fake.log_calls = false;
  }
  // Runs passes and returns how many of them showed something.
  int passes(int n) {
    int before = fake.presents;
    for (int i = 0; i < n; ++i) run_pass();
    return fake.presents - before;
  }
};

}  // namespace

TEST_F(MainLoop, EveryPassPresentsInSpeedModesZeroAndTwo) {
  for (int mode : {0, 2}) {
    game.speed_mode = mode;
    EXPECT_EQ(passes(10), 10) << "speed mode " << mode;
  }
}

TEST_F(MainLoop, SpeedModeOnePresentsOnlyPassesWithAnEvenFrameCounter) {
  game.speed_mode = 1;
  game.frame_counter = 0;
  int shown = 0;
  for (int i = 0; i < 10; ++i) {
    bool even = (game.frame_counter & 1) == 0;
    int before = fake.presents;
    run_pass();
    EXPECT_EQ(fake.presents - before, even ? 1 : 0) << "pass " << i;
    shown += fake.presents - before;
  }
  EXPECT_EQ(shown, 5);
}

TEST_F(MainLoop, AFlashShowsOnEveryPassWhateverTheSpeedMode) {
  game.speed_mode = 1;
  game.frame_counter = 1;  // the next pass would not be presented
  game.flash_timer = 3;
  game.flash_colour = 0xE0;
  fake.log_calls = true;
  EXPECT_EQ(passes(3), 3);
  EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "fill"), 3);
  EXPECT_EQ(game.flash_timer, 0);
  EXPECT_EQ(fake.surface_pixel(0, 0), 0xE0);
  EXPECT_EQ(fake.surface_pixel(319, 239), 0xE0);
}

TEST_F(MainLoop, FrozenPassesSkipTheGameStepsButStillPresentAndPoll) {
  game.paused = 1;
  game.game_frozen = 1;
  int counter = game.frame_counter;
  int polls = fake.polls;
  EXPECT_EQ(passes(5), 5);
  EXPECT_EQ(game.frame_counter, counter);
  EXPECT_EQ(fake.polls, polls + 5);
}

// A pause freezes the game steps only: the status line is drawn and the
// siren steps on in every pass, 100 of them from its start to its end note.
TEST_F(MainLoop, TheStatusLineAndTheSirenRunFrozenOrNot) {
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "running");
    on_audio_thread([] { synth.voices[2] = SynthVoice{}; });  // the new-game note has run out
    game.paused = paused ? 1 : 0;
    start_siren();
    ASSERT_EQ(game.siren_timer, 100);
    int status_before = game.status_counter;
    passes(99);
    EXPECT_EQ(game.status_counter, status_before + 99);
    EXPECT_EQ(game.siren_timer, 1);
    EXPECT_NE(synth.voices[2].level, 0);
    passes(1);
    EXPECT_EQ(game.game_frozen, paused ? 1 : 0);
    EXPECT_EQ(game.siren_timer, 0);
    EXPECT_EQ(synth.voices[2].level, 0);  // the end note: level 0, 40, 1
    EXPECT_EQ(synth.voices[2].frequency, 40.0f);
    EXPECT_EQ(synth.voices[2].duration, 1.0f);
  }
}

// In hyperspace the ship cannot be hit, and its debris flies on.
TEST_F(MainLoop, HyperspaceSkipsTheCollisionTestButNotTheDebris) {
  for (int timer : {0, 20}) {
    SCOPED_TRACE(timer);
    new_game();
    game.hyperspace_timer = timer;
    ObjectSlot& abductor = game.object_table[kFirstAbductor];
    abductor.active = 1;
    abductor.sprite = 8;
    abductor.x = game.ship_x;
    abductor.y = game.ship_y;
    game.debris_timer = 0;
    game.debris_x[0] = 100.0f;
    game.debris_y[0] = 120.0f;
    game.debris_vx[0] = 1.5f;
    game.debris_vy[0] = -0.5f;
    passes(1);
    EXPECT_EQ(game.ship_destroyed, timer == 0 ? 1 : 0);
    EXPECT_EQ(abductor.active, timer == 0 ? 0 : 1);
    EXPECT_EQ(game.debris_timer, 1);
    EXPECT_EQ(game.debris_x[0], 101.5f);
    EXPECT_EQ(game.debris_y[0], 119.5f);
  }
}

TEST_F(MainLoop, SpeedModeOneFrozenOnAnOddCountPresentsNothingYetRunsBounded) {
  game.speed_mode = 1;
  game.frame_counter = 7;
  game.paused = 1;
  game.game_frozen = 1;
  uint64_t start = fake.now_us();
  EXPECT_EQ(passes(60), 0);
  // No presentation paces these passes: the floor of half a display period does.
  EXPECT_GE(fake.now_us() - start, 60 * 8333u);
}

TEST_F(MainLoop, FunctionKeysSetTheSpeedModeAndAreConsumed) {
  struct Case {
    int key;
    int mode;
  };
  for (Case c : {Case{key::kF6, 1}, Case{key::kF7, 2}, Case{key::kF5, 0}}) {
    fake.tap(fake.polls, static_cast<uint8_t>(c.key));
    run_pass();
    EXPECT_EQ(game.speed_mode, c.mode);
    EXPECT_EQ(game.key_hit[c.key], 0);
  }
}

TEST_F(MainLoop, RunsSixtyPassesASecondAndOneTwentyInDoubleSpeed) {
  struct Case {
    int mode;
    int passes_per_second;
    int presents_per_second;
  };
  for (Case c : {Case{0, 60, 60}, Case{1, 120, 60}}) {
    game.speed_mode = c.mode;
    run_pass();  // settle on the display's schedule
    uint64_t start = fake.now_us();
    int passes_run = 0;
    int before = fake.presents;
    while (fake.now_us() - start < 1000000) {
      run_pass();
      ++passes_run;
    }
    EXPECT_NEAR(passes_run, c.passes_per_second, 1) << "speed mode " << c.mode;
    EXPECT_NEAR(fake.presents - before, c.presents_per_second, 1) << "speed mode " << c.mode;
  }
}

// Escape ends the loop only when it is held at the top of a pass: a press and
// release inside one poll does not.
TEST(MainLoopProgram, EscapeEndsTheLoopOnlyWhileHeld) {
  FakePlatform fake;
  fake.log_calls = false;
  fake.tap(31, key::kEscape);
  fake.press(40, key::kEscape);
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_program(fake), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(fake.polls, 41);
}
