// Every start the game makes reaches the platform as the synthesizer holds
// it once started (level and decay times the master level), after the lock
// is given back: what a recording and a replay fingerprint.
#include <gtest/gtest.h>

#include <vector>

#include "sound/sound_tables.h"
#include "sound/synth.h"
#include "support/fresh_game.h"

namespace {

class StartWatch : public FakePlatform {
 public:
  std::vector<SoundStart> starts;
  std::vector<int> lock_depths;  // when each start was told
  void game_sound_start(const SoundStart& start) override {
    starts.push_back(start);
    lock_depths.push_back(lock_depth);
  }
};

class SoundStartReport : public FreshGame {
 protected:
  void SetUp() override {
    FreshGame::SetUp();
    set_platform(&watch);
  }
  StartWatch watch;
};

void expect_start(const SoundStart& got, const SoundStart& want) {
  EXPECT_EQ(got.voice, want.voice);
  EXPECT_EQ(got.level, want.level);
  EXPECT_EQ(got.frequency, want.frequency);
  EXPECT_EQ(got.duration, want.duration);
  EXPECT_EQ(got.decay, want.decay);
  EXPECT_EQ(got.slide, want.slide);
  EXPECT_EQ(got.sample_pos, want.sample_pos);
  EXPECT_EQ(got.sample_length, want.sample_length);
}

TEST_F(SoundStartReport, EachNoteChordAndSampleIsToldAsStarted) {
  // The laser's swept noise, the new-game chord, and the bonus sample.
  play_note({.voice = 0, .level = 20, .frequency = 200.0f, .duration = 15.0f, .decay_rate = 6.0f, .slide = -50.0f});
  play_chord({{.voice = 1, .level = 7, .frequency = 15.0f, .duration = 50.0f},
              {.voice = 2, .level = 7, .frequency = 15.03f, .duration = 50.0f}});
  play_bonus_sample();
  ASSERT_EQ(watch.starts.size(), 4u);
  expect_start(watch.starts[0], {0, 80, 200.0f, 15.0f, 24.0f, -50.0f, 0, 0});
  expect_start(watch.starts[1], {1, 28, 15.0f, 50.0f, 0.0f, 0.0f, 0, 0});
  expect_start(watch.starts[2], {2, 28, 15.03f, 50.0f, 0.0f, 0.0f, 0, 0});
  expect_start(watch.starts[3], {SoundStart::kSamplePlayer, 0, 0.0f, 0.0f, 0.0f, 0.0f, 50000, 48000});
  // Told with the lock given back: a listener may take its time.
  for (int depth : watch.lock_depths) EXPECT_EQ(depth, 0);
}

TEST_F(SoundStartReport, ASilentSynthesizerStartsEveryNoteAtLevelZero) {
  synth.master_level = 0.0f;
  play_note({.voice = 1, .level = 8, .frequency = 24.0f, .duration = 3.0f, .decay_rate = 0.0f, .slide = 120.0f});
  ASSERT_EQ(watch.starts.size(), 1u);
  expect_start(watch.starts[0], {1, 0, 24.0f, 3.0f, 0.0f, 120.0f, 0, 0});
}

}  // namespace
