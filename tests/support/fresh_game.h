// A fixture for tests of game rules: a fake platform in place with the
// start-up window open, and the whole game state back at its program-start
// values.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "platform/display_modes.h"
#include "platform/fake_platform.h"
#include "sound/synth.h"
#include "state/game_state.h"

// What the audio callback plays, voices and the sample player: the game
// changes it only under the audio lock.
inline void guard_voices(FakePlatform& fake) {
  fake.guard_audio_state(&synth.voices, offsetof(SynthState, sample_data) - offsetof(SynthState, voices));
}

class FreshGame : public testing::Test {
 protected:
  void SetUp() override {
    set_platform(&fake);
    fake.set_video_mode(kStartupMode);  // as main leaves it before the game starts
    fake.calls.clear();
    reset_game_state();
    std::memset(&synth, 0, sizeof synth);
    synth.voice_count = 3;
    synth.master_level = 4.0f;
    guard_voices(fake);
  }
  // A change the audio thread makes (a callback, a voice dying away), or that
  // a test arranges in its place: under the lock, as the device holds it
  // around every callback.
  template <typename Change>
  static void on_audio_thread(Change change) {
    platform().lock_audio();
    change();
    platform().unlock_audio();
  }

  // A test that puts another platform in place watches the lock its own way.
  void TearDown() override {
    if (&platform() == &fake) {
      fake.check_audio_state();
      EXPECT_EQ(fake.audio_fault, "");
    }
    set_platform(nullptr);
  }

  FakePlatform fake;
};
