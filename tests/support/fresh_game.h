// A fixture for tests of game rules: a fake platform in place with the
// start-up window open, and the whole game state back at its program-start
// values.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "platform/display_modes.h"
#include "platform/fake_platform.h"
#include "sound/synth.h"
#include "state/game_state.h"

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
  }
  void TearDown() override { set_platform(nullptr); }

  FakePlatform fake;
};
