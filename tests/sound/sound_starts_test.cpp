// Every change the game makes to the synthesizer is made whole under one
// hold of the audio lock: nothing changes before the lock is taken or after
// it is given back, so the audio callback hears all of a start or none of it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "enemies/setup.h"
#include "sound/synth.h"
#include "support/fresh_game.h"

namespace {

// The synthesizer as it stood when the lock was taken and when it was given back.
struct Hold {
  std::unique_ptr<SynthState> at_lock = std::make_unique<SynthState>();
  std::unique_ptr<SynthState> at_unlock = std::make_unique<SynthState>();
};

class LockWatch : public FakePlatform {
 public:
  std::vector<Hold> holds;

  void lock_audio() override {
    FakePlatform::lock_audio();
    if (lock_depth > 1) return;
    holds.emplace_back();
    *holds.back().at_lock = synth;
  }
  void unlock_audio() override {
    if (lock_depth == 1) *holds.back().at_unlock = synth;
    FakePlatform::unlock_audio();
  }
};

// Bit for bit (a float that changed only its sign counts); the synthesizer's
// records have no padding.
bool same(const SynthState& a, const SynthState& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;  // NOLINT(bugprone-suspicious-memory-comparison)
}

// A voice in the middle of a swept note, so that a start shows in every field.
SynthVoice sounding(int32_t level, float frequency) {
  return {level, frequency, 9.0f, 33.0f, 4.5f, 612.0f, 7000.0f, -1};
}

SynthVoice started(int32_t level, float frequency, float duration, float decay, float slide) {
  return {level, frequency, decay, slide, duration, 0.0f, 0.0f, 1};
}

void expect_voice(const SynthVoice& v, const SynthVoice& want, const char* what, int voice) {
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bit for bit, as same() above
  EXPECT_EQ(std::memcmp(&v, &want, sizeof v), 0)
      << what << ", voice " << voice << ": level " << v.level << " frequency " << v.frequency << " decay " << v.decay
      << " slide " << v.slide << " duration " << v.duration << " phase " << v.phase << " output " << v.output;
}

class SoundStarts : public FreshGame {
 protected:
  void SetUp() override {
    FreshGame::SetUp();
    set_platform(&watch);
    arrange();
  }
  // Every voice sounding, the sample player stopped part way, no holds yet.
  void arrange() {
    std::memset(&synth, 0, sizeof synth);
    synth.voice_count = 3;
    synth.master_level = 4.0f;
    for (int v = 0; v < 3; ++v) synth.voices[v] = sounding(10 + v, 50.0f + static_cast<float>(v));
    synth.sample_pos = 123;
    synth.sample_remaining = 456;
    watch.holds.clear();
  }
  LockWatch watch;
};

int8_t area[kSampleAreaSize];

}  // namespace

TEST_F(SoundStarts, EachStartIsOneHoldOfTheLockWithNothingChangedOutsideIt) {
  for (int i = 0; i < kSampleAreaSize; ++i) area[i] = static_cast<int8_t>(i % 31 - 15);
  struct Case {
    const char* what;
    std::function<void()> start;
    std::function<void(SynthState& want)> change;
  };
  const Case cases[] = {
      {"a note with its sweep",
       [] {
         play_note(
             {.voice = 0, .level = 20, .frequency = 200.0f, .duration = 15.0f, .decay_rate = 6.0f, .slide = -50.0f});
       },
       [](SynthState& want) { want.voices[0] = started(80, 200.0f, 15.0f, 24.0f, -50.0f); }},
      {"a note without a sweep: no decay, no slide",
       [] { play_note({.voice = 2, .level = 0, .frequency = 40.0f, .duration = 1.0f}); },
       [](SynthState& want) { want.voices[2] = started(0, 40.0f, 1.0f, 0.0f, 0.0f); }},
      {"two notes that begin together",
       [] {
         play_chord({{.voice = 1, .level = 7, .frequency = 15.0f, .duration = 50.0f},
                     {.voice = 2, .level = 7, .frequency = 15.03f, .duration = 50.0f}});
       },
       [](SynthState& want) {
         want.voices[1] = started(28, 15.0f, 50.0f, 0.0f, 0.0f);
         want.voices[2] = started(28, 15.03f, 50.0f, 0.0f, 0.0f);
       }},
      {"a sample", [] { play_sample(50000, 48000); },
       [](SynthState& want) {
         want.sample_pos = 50000;
         want.sample_remaining = 48000;
         want.sample_playing = 1;
       }},
      {"a new sample area", [] { load_sample_area(area); },
       [](SynthState& want) { std::memcpy(want.sample_data, area, sizeof area); }},
      {"the master level", [] { set_master_level(2.5f); }, [](SynthState& want) { want.master_level = 2.5f; }},
  };
  for (const Case& c : cases) {
    arrange();
    auto before = std::make_unique<SynthState>(synth);
    auto want = std::make_unique<SynthState>(synth);
    c.change(*want);
    c.start();
    ASSERT_EQ(watch.holds.size(), 1u) << c.what;
    EXPECT_EQ(watch.lock_depth, 0) << c.what;
    EXPECT_TRUE(same(*watch.holds[0].at_lock, *before)) << c.what << ": changed before the lock";
    EXPECT_TRUE(same(*watch.holds[0].at_unlock, synth)) << c.what << ": changed after the lock";
    for (int v = 0; v < kVoiceSlots; ++v) expect_voice(synth.voices[v], want->voices[v], c.what, v);
    EXPECT_TRUE(same(synth, *want)) << c.what;
  }
}

TEST_F(SoundStarts, TheNewGameNotesBeginInTheSameHold) {
  init_game();
  watch.holds.clear();
  new_game();
  int chords = 0;
  for (const Hold& h : watch.holds) {
    // NOLINTBEGIN(bugprone-suspicious-memory-comparison): bit for bit, as same() above
    bool first = std::memcmp(&h.at_lock->voices[1], &h.at_unlock->voices[1], sizeof(SynthVoice)) != 0;
    bool second = std::memcmp(&h.at_lock->voices[2], &h.at_unlock->voices[2], sizeof(SynthVoice)) != 0;
    // NOLINTEND(bugprone-suspicious-memory-comparison)
    EXPECT_EQ(first, second) << "one of the two notes started alone";
    if (first && second) ++chords;
  }
  EXPECT_EQ(chords, 1);
  expect_voice(synth.voices[1], started(28, 15.0f, 50.0f, 0.0f, 0.0f), "new game", 1);
  expect_voice(synth.voices[2], started(28, 15.03f, 50.0f, 0.0f, 0.0f), "new game", 2);
}
