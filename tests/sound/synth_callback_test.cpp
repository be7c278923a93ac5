// The audio callback on a plain buffer, no audio device: durations, restarts,
// decay, the noise voice's offset, the sample player and the mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sound/sound_tables.h"
#include "sound/synth.h"
#include "support/fresh_game.h"

namespace {

constexpr int kBuffer = 1024;

class SynthCallback : public FreshGame {
 protected:
  // One callback of `length` samples, as signed values.
  std::vector<int> run(int length = kBuffer) {
    std::vector<uint8_t> stream(static_cast<size_t>(length), 0xAA);
    on_audio_thread([&] { audio_callback(&synth, stream.data(), length); });
    std::vector<int> out(stream.begin(), stream.end());
    for (int& s : out) s = static_cast<int8_t>(s);
    return out;
  }
  static bool silent(const std::vector<int>& samples) {
    for (int s : samples)
      if (s != 0) return false;
    return true;
  }
  void start(int voice, int level, float frequency, float duration) {
    play_note({.voice = voice, .level = level, .frequency = frequency, .duration = duration});
  }
};

struct DurationCase {
  int voice;
  float duration;
  int sounding_calls;
};

class SynthDuration : public SynthCallback, public testing::WithParamInterface<DurationCase> {};

// The duration test comes before the subtraction of 1.024 a call.
TEST_P(SynthDuration, SoundsForTheRoundedUpNumberOfCalls) {
  const DurationCase c = GetParam();
  start(c.voice, 8, 40.0f, c.duration);
  int calls = 0;
  while (calls < 1000) {
    run();
    if (synth.voices[c.voice].level == 0) break;
    ++calls;
  }
  EXPECT_EQ(calls, c.sounding_calls);
}

INSTANTIATE_TEST_SUITE_P(Durations, SynthDuration,
                         testing::Values(DurationCase{1, 15.0f, 15}, DurationCase{1, 50.0f, 49},
                                         DurationCase{1, 150.0f, 147}, DurationCase{2, 15.0f, 15},
                                         DurationCase{2, 50.0f, 49}, DurationCase{2, 150.0f, 147},
                                         DurationCase{0, 15.0f, 15}, DurationCase{0, 150.0f, 147},
                                         DurationCase{1, 0.0f, 0}),
                         [](const testing::TestParamInfo<DurationCase>& info) {
                           return "voice" + std::to_string(info.param.voice) + "_duration" +
                                  std::to_string(static_cast<int>(info.param.duration));
                         });

TEST_F(SynthCallback, ASquareVoiceIsHeardExactlyWhileItsDurationLasts) {
  start(1, 7, 15.0f, 50.0f);
  for (int call = 1; call <= 49; ++call) ASSERT_FALSE(silent(run())) << "call " << call;
  EXPECT_TRUE(silent(run()));
}

TEST_F(SynthCallback, DurationZeroSilencesASoundingVoiceAtTheNextCall) {
  start(1, 8, 40.0f, 3.0f);
  ASSERT_FALSE(silent(run()));
  start(1, 8, 40.0f, 0.0f);  // the award's end note, with a level
  EXPECT_TRUE(silent(run()));
  EXPECT_EQ(synth.voices[1].level, 0);
}

TEST_F(SynthCallback, ANoteAndItsSweepSetTheirFieldsScaledByTheMasterLevel) {
  play_note({.voice = 1, .level = 8, .frequency = 40.0f, .duration = 3.0f, .decay_rate = 6.0f, .slide = -50.0f});
  const SynthVoice& v = synth.voices[1];
  EXPECT_EQ(v.level, 32);
  EXPECT_EQ(v.frequency, 40.0f);
  EXPECT_EQ(v.duration, 3.0f);
  EXPECT_EQ(v.decay, 24.0f);
  EXPECT_EQ(v.slide, -50.0f);
  EXPECT_EQ(v.phase, 0.0f);
  EXPECT_EQ(v.decay_acc, 0.0f);
  EXPECT_EQ(v.output, 1);
}

// A voice restarted mid-note must sound exactly like one started afresh.
TEST_F(SynthCallback, RestartResetsPhaseSignDecayAndSlide) {
  auto note = [this] { start(2, 7, 180.0f, 20.0f); };
  note();
  std::vector<int> fresh = run();

  play_note({.voice = 2, .level = 7, .frequency = 141.0f, .duration = 20.0f, .decay_rate = 6.0f, .slide = -80.0f});
  run();
  run();
  const SynthVoice& used = synth.voices[2];
  ASSERT_TRUE(used.phase != 0.0f && used.decay_acc != 0.0f && used.frequency != 141.0f);
  note();
  EXPECT_EQ(synth.voices[2].decay, 0.0f);
  EXPECT_EQ(synth.voices[2].slide, 0.0f);
  EXPECT_EQ(synth.voices[2].output, 1);
  EXPECT_EQ(run(), fresh);
}

TEST_F(SynthCallback, ADecayedSquareVoiceReachesMinusOneAndThenAddsNothing) {
  // Level 4 and a steady +1 sign; a decay of 1000 a sample takes a level every 10 samples.
  play_note({.voice = 1, .level = 1, .frequency = 0.0f, .duration = 1000.0f, .decay_rate = 250.0f});
  std::vector<int> expected;
  for (int level : {4, 3, 2, 1, 0}) expected.insert(expected.end(), 10, level);
  // The sample in which the level falls to -1 still adds it once.
  expected.push_back(-1);
  expected.resize(kBuffer, 0);
  EXPECT_EQ(run(), expected);
  EXPECT_EQ(synth.voices[1].level, -1);

  const SynthVoice before = synth.voices[1];
  EXPECT_TRUE(silent(run()));
  EXPECT_EQ(synth.voices[1].level, -1);
  EXPECT_EQ(synth.voices[1].phase, before.phase);
  EXPECT_EQ(synth.voices[1].decay_acc, before.decay_acc);
}

// A noise voice at level 0 runs nothing, its decay included: it stays at 0,
// so the enemy fire cue, which waits for level 0, sounds again. Silenced by
// its duration (the laser: 15 calls) or decayed to 0 (the ship's explosion:
// level 80 falling 8 a sample, one step every 1250 samples, 0 after 97.7
// calls, well before its 147).
TEST_F(SynthCallback, ANoiseVoiceAtLevelZeroStaysThere) {
  struct Case {
    const char* name;
    int level;
    float frequency, duration, decay, slide;
  };
  for (const Case& c :
       {Case{"laser", 20, 200.0f, 15.0f, 6.0f, -50.0f}, Case{"explosion", 20, 100.0f, 150.0f, 2.0f, -20.0f}}) {
    play_note({0, c.level, c.frequency, c.duration, c.decay, c.slide});
    for (int call = 1; call <= 300; ++call) {
      run();
      if (call >= 150) {
        ASSERT_EQ(synth.voices[0].level, 0) << c.name << ", after call " << call;
      }
    }
  }
}

TEST_F(SynthCallback, SlideChangesTheFrequencyOncePerPhaseWrap) {
  play_note({.voice = 1, .level = 1, .frequency = 500.0f, .duration = 10.0f, .slide = 1000.0f});
  run(2);  // 500, 1000: no wrap (strictly greater than 1000)
  EXPECT_EQ(synth.voices[1].frequency, 500.0f);
  EXPECT_EQ(synth.voices[1].output, 1);
  run(1);  // 1500: one wrap
  EXPECT_EQ(synth.voices[1].frequency, 501.0f);
  EXPECT_EQ(synth.voices[1].phase, 500.0f);
  EXPECT_EQ(synth.voices[1].output, -1);
}

TEST_F(SynthCallback, APhaseStepAboveTwoWrapsStillWrapsOncePerSample) {
  start(1, 1, 2500.0f, 10.0f);
  run(1);
  EXPECT_EQ(synth.voices[1].phase, 1500.0f);
  run(1);
  EXPECT_EQ(synth.voices[1].phase, 3000.0f);
}

TEST_F(SynthCallback, TheNoiseVoiceLeavesItsLastValueAsAConstantOffset) {
  // The laser.
  play_note({.voice = 0, .level = 20, .frequency = 200.0f, .duration = 15.0f, .decay_rate = 6.0f, .slide = -50.0f});
  std::vector<int> first = run();
  // +1 until the first phase wrap, in the sixth sample (1200 > 1000).
  EXPECT_EQ(std::vector<int>(first.begin(), first.begin() + 5), std::vector<int>(5, 1));
  std::vector<int> last;
  for (int call = 2; call <= 15; ++call) last = run();
  int offset = last.back();
  ASSERT_NE(offset, 0) << "pick a cue whose last value is not 0";
  for (int call = 16; call <= 40; ++call) EXPECT_EQ(run(), std::vector<int>(kBuffer, offset)) << "call " << call;

  // The next cue replaces it.
  start(0, 15, 250.0f, 2.0f);
  EXPECT_EQ(run(4), std::vector<int>(4, 1));
}

TEST_F(SynthCallback, NoiseValuesStayWithinHalfTheLevel) {
  start(0, 20, 1000.5f, 150.0f);  // a new value every sample
  int low = 0, high = 0;
  for (int call = 0; call < 20; ++call)
    for (int s : run()) {
      low = std::min(low, s);
      high = std::max(high, s);
    }
  EXPECT_GE(low, -40);
  EXPECT_LE(high, 40);
  EXPECT_LT(low, -30);
  EXPECT_GT(high, 30);
}

TEST_F(SynthCallback, NoiseNeverDrawsFromTheGamesRandomStream) {
  const uint32_t before = game.random_state;
  start(0, 20, 1000.5f, 5.0f);
  run();
  EXPECT_EQ(game.random_state, before);
  EXPECT_NE(synth.noise_random_state, 0u);
}

TEST_F(SynthCallback, ASampleAddsExactlyItsEntriesAndSwitchesOffOnePeriodLater) {
  // A pattern with no zero anywhere, so a player that runs on shows.
  for (int i = 0; i < kSampleAreaSize; ++i) synth.sample_data[i] = static_cast<int8_t>(1 + i % 13);
  play_bonus_sample();
  std::vector<int> played = run(48000);
  std::vector<int> entries(synth.sample_data + 50000, synth.sample_data + 98000);
  EXPECT_EQ(played, entries);
  EXPECT_EQ(synth.sample_playing, 1);
  EXPECT_EQ(synth.sample_remaining, 0);
  EXPECT_EQ(run(1), std::vector<int>{0});
  EXPECT_EQ(synth.sample_playing, 0);
  EXPECT_EQ(synth.sample_pos, 98000);
}

TEST_F(SynthCallback, ALaterSampleStartWinsTheOnePlayer) {
  build_sound_tables();
  play_alert_sample();
  run(100);
  play_bonus_sample();
  EXPECT_EQ(synth.sample_pos, 50000);
  EXPECT_EQ(synth.sample_remaining, 48000);
  std::vector<int> played = run(10);
  EXPECT_EQ(played, std::vector<int>(synth.sample_data + 50000, synth.sample_data + 50010));
}

TEST_F(SynthCallback, EveryVoiceAndASampleAtTheirLargestLevelsStayWithin115) {
  build_sound_tables();
  // The explosion without its decay (the loudest), and both square voices.
  play_chord({{.voice = 0, .level = 20, .frequency = 100.0f, .duration = 150.0f},
              {.voice = 1, .level = 8, .frequency = 40.0f, .duration = 150.0f},
              {.voice = 2, .level = 7, .frequency = 15.03f, .duration = 150.0f}});
  play_alert_sample();
  std::vector<int> first = run();
  // Noise +1 before its first wrap, both squares +1, the alert's first +15.
  EXPECT_EQ(first[0], 1 + 32 + 28 + 15);
  int low = 0, high = 0;
  for (int call = 0; call < 146; ++call) {
    for (int s : call == 0 ? first : run()) {
      low = std::min(low, s);
      high = std::max(high, s);
    }
    if (call % 45 == 44) play_alert_sample();  // keep a sample sounding
  }
  EXPECT_GE(low, -115);
  EXPECT_LE(high, 115);
  EXPECT_LT(low, -90);
  EXPECT_GT(high, 90);
}

TEST_F(SynthCallback, TheMixWrapsAroundLikeASigned8BitValue) {
  // Beyond every game level: 120 + 120 wraps to -16.
  start(1, 30, 0.0f, 5.0f);
  start(2, 30, 0.0f, 5.0f);
  EXPECT_EQ(run(3), std::vector<int>(3, -16));
}

// The two new-game notes: 28 each, so the stream holds only 56, 0 and -56,
// and each voice changes sign every 1000 / frequency samples.
TEST_F(SynthCallback, TheNewGameChordHasItsAmplitudeAndSignChangeSpacing) {
  start(1, 7, 15.0f, 50.0f);
  start(2, 7, 15.03f, 50.0f);
  std::vector<int> chord;
  for (int call = 0; call < 49; ++call) {
    std::vector<int> b = run();
    chord.insert(chord.end(), b.begin(), b.end());
  }
  EXPECT_EQ(chord[0], 56);
  for (int s : chord) ASSERT_TRUE(s == 56 || s == 0 || s == -56) << s;
  EXPECT_TRUE(silent(run()));

  for (auto [voice, frequency] : {std::pair{1, 15.0f}, std::pair{2, 15.03f}}) {
    on_audio_thread([] { std::memset(&synth.voices, 0, sizeof synth.voices); });
    start(voice, 7, frequency, 50.0f);
    std::vector<int> flips;
    int index = 0, previous = 28;
    for (int call = 0; call < 49; ++call)
      for (int s : run()) {
        if (s != previous) flips.push_back(index);
        previous = s;
        ++index;
      }
    ASSERT_GT(flips.size(), 700u);
    EXPECT_EQ(flips[0], 66) << "the first wrap: 67 × 15 = 1005 > 1000";
    for (size_t i = 1; i < flips.size(); ++i) {
      int gap = flips[i] - flips[i - 1];
      ASSERT_TRUE(gap == 66 || gap == 67) << "voice " << voice << " gap " << gap;
    }
    double mean = static_cast<double>(flips.back() - flips.front()) / static_cast<double>(flips.size() - 1);
    EXPECT_NEAR(mean, 1000.0 / frequency, 0.01) << "voice " << voice;
  }
}

// What goes on sounding into a game begun now: the voices still heard as they
// have aged, the rest of a sample; nothing silent or about to be silenced.
TEST_F(SynthCallback, WhatIsSoundingIsEachVoiceStillHeardAndTheRestOfTheSample) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::vector<SoundStart> want;
  };
  const Case cases[] = {
      {"an explosion ten buffers on",
       [this] {
         play_note(
             {.voice = 0, .level = 20, .frequency = 100.0f, .duration = 150.0f, .decay_rate = 2.0f, .slide = -20.0f});
         for (int call = 0; call < 10; ++call) run();
       },
       // 10240 samples of decay 8 wrap 10000 eight times; 10 calls of 1.024.
       // The frequency as slid so far is the voice's.
       {{0, 72, 0.0f, 150.0f - 10 * 1.024f, 8.0f, -20.0f, 0, 0}}},
      {"a sample 1000 entries on",
       [this] {
         build_sound_tables();
         play_bonus_sample();
         run(1000);
       },
       {{SoundStart::kSamplePlayer, 0, 0.0f, 0.0f, 0.0f, 0.0f, 51000, 47000}}},
      {"a note whose duration ran out",
       [this] {
         start(1, 7, 140.0f, 1.0f);
         run();
       },
       {}},
      {"a square voice decayed below 0",
       [this] {
         play_note({.voice = 2, .level = 1, .frequency = 140.0f, .duration = 150.0f, .decay_rate = 100.0f});
         // Level 4, one step down every 25 samples: below 0 after 126.
         run(200);
       },
       {}},
      {"a sample played out",
       [this] {
         play_sample(0, 10);
         run(20);
       },
       {}},
      {"a slot the callback never runs",
       [] { on_audio_thread([] { synth.voices[3] = {28, 15.0f, 0.0f, 0.0f, 50.0f, 0.0f, 0.0f, 1}; }); },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    on_audio_thread([] {
      std::memset(&synth.voices, 0, sizeof synth.voices);
      synth.sample_playing = 0;
    });
    c.arrange();
    SoundingNow now = sounding_now();
    ASSERT_EQ(now.count, static_cast<int>(c.want.size()));
    for (int i = 0; i < now.count; ++i) {
      const SoundStart& got = now.starts[i];
      const SoundStart& want = c.want[static_cast<size_t>(i)];
      EXPECT_EQ(got.voice, want.voice);
      EXPECT_EQ(got.level, want.level);
      EXPECT_EQ(got.frequency, got.voice >= 0 ? synth.voices[got.voice].frequency : 0.0f);
      EXPECT_FLOAT_EQ(got.duration, want.duration);
      EXPECT_EQ(got.decay, want.decay);
      EXPECT_EQ(got.slide, want.slide);
      EXPECT_EQ(got.sample_pos, want.sample_pos);
      EXPECT_EQ(got.sample_length, want.sample_length);
    }
  }
}

// Started again in a fresh synthesizer, the rest of a sample plays entry for
// entry as it would have gone on.
TEST_F(SynthCallback, TheRestOfASampleStartedAgainPlaysOnAsItWould) {
  build_sound_tables();
  play_alert_sample();
  run(30000);
  SoundingNow now = sounding_now();
  ASSERT_EQ(now.count, 1);
  std::vector<int> went_on = run(18001);
  on_audio_thread([] { synth.sample_playing = 0; });
  replay_sound_start(now.starts[0]);
  EXPECT_EQ(run(18001), went_on);
  EXPECT_EQ(went_on.back(), 0);
}

}  // namespace
