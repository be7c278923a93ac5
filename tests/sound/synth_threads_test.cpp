// The audio callback on its own thread while the game thread starts voices,
// samples and siren notes as fast as it can, through the real locking path.
// Run under ThreadSanitizer, any update that reaches the callback unlocked
// is reported as a race.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "sound/siren.h"
#include "sound/sound_tables.h"
#include "sound/synth.h"
#include "state/game_state.h"
#include "support/fresh_game.h"

namespace {

// The audio device's lock as SDL has it: one mutex, held by the audio thread
// around every callback and by the game around every update.
class LockingPlatform : public FakePlatform {
 public:
  void lock_audio() override { mutex.lock(); }
  void unlock_audio() override { mutex.unlock(); }
  std::mutex mutex;
};

class SynthThreads : public FreshGame {
 protected:
  void SetUp() override {
    FreshGame::SetUp();
    set_platform(&locking);
  }
  LockingPlatform locking;
};

TEST_F(SynthThreads, CallbackRunsWhileTheGameStartsVoicesAndSamples) {
  build_sound_tables();
  std::atomic<bool> stop{false};
  std::atomic<int> callbacks{0};
  std::atomic<int> out_of_range{0};

  std::thread audio([&] {
    uint8_t buffer[1024];
    while (!stop.load()) {
      {
        std::lock_guard<std::mutex> held(locking.mutex);
        audio_callback(&synth, buffer, 1024);
      }
      for (uint8_t byte : buffer) {
        int sample = static_cast<int8_t>(byte);
        if (sample < -115 || sample > 115) out_of_range.fetch_add(1);
      }
      callbacks.fetch_add(1);
    }
  });

  int updates = 0;
  int bad_levels = 0;
  while (callbacks.load() < 200 || updates < 20000) {
    switch (updates % 8) {
      case 0:
        play_note(
            {.voice = 0, .level = 20, .frequency = 200.0f, .duration = 15.0f, .decay_rate = 6.0f, .slide = -50.0f});
        break;
      case 1:
        play_note(
            {.voice = 0, .level = 20, .frequency = 100.0f, .duration = 150.0f, .decay_rate = 2.0f, .slide = -20.0f});
        break;
      case 2:
        play_note({.voice = 1, .level = 8, .frequency = 60.0f, .duration = 3.0f, .slide = 120.0f});
        break;
      case 3:
        play_chord({{.voice = 1, .level = 7, .frequency = 15.0f, .duration = 50.0f},
                    {.voice = 2, .level = 7, .frequency = 15.03f, .duration = 50.0f}});
        break;
      case 4:
        play_alert_sample();
        break;
      case 5:
        play_bonus_sample();
        break;
      case 6:
        start_siren();
        update_siren();
        break;
      case 7: {
        // The noise voice stops decaying at 0; its loudest start is 80.
        int32_t level = voice_level(0);
        bad_levels += level < 0 || level > 80;
        update_siren();
        break;
      }
    }
    ++updates;
  }
  stop.store(true);
  audio.join();

  EXPECT_GE(callbacks.load(), 200);
  EXPECT_EQ(out_of_range.load(), 0);
  EXPECT_EQ(bad_levels, 0);
}

}  // namespace
