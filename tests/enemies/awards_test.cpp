#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "enemies/abduction.h"
#include "support/fresh_game.h"

namespace {

class Awards : public FreshGame {
 protected:
  void SetUp() override {
    FreshGame::SetUp();
    game.lives = 3;
    game.smart_bombs = 3;
    game.next_bonus_score = 10000;
    fake.advance_us(1000 * 1000);  // the clock at 1000 ms
  }
  void advance_ms(uint32_t ms) { fake.advance_us(ms * 1000ull); }
};

TEST_F(Awards, KindsPayAndShowTheirPoints) {
  struct {
    int kind;
    int points;
    float sprite;
  } cases[] = {{1, 250, 29}, {2, 500, 32}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.kind);
    game.score = 1000;
    game.ship_speed = -2.5f;
    start_award(k.kind, 77.5f, 140.25f, 1);
    int n = game.next_award - 1;
    EXPECT_EQ(game.score, 1000 + k.points);
    EXPECT_EQ(game.award_active[n], 1);
    EXPECT_EQ(game.award_sprite[n], k.sprite);
    EXPECT_EQ(game.award_frame[n], 0);
    EXPECT_EQ(game.award_timer[n], 80);
    EXPECT_EQ(game.award_x[n], 77.5f);
    EXPECT_EQ(game.award_y[n], 140.25f);
    EXPECT_EQ(game.award_vx[n], -2.5f);
  }
}

TEST_F(Awards, ASixthAwardOverwritesTheOldest) {
  for (int n = 0; n < 6; ++n) start_award(1, static_cast<float>(n), 100, 1);
  EXPECT_EQ(game.next_award, 1);
  EXPECT_EQ(game.award_x[0], 5);
  EXPECT_EQ(game.award_x[1], 1);
  EXPECT_EQ(game.score, 6 * 250);
}

TEST_F(Awards, DriftAtTheShipsSpeedAnimateAndGoAfter81Steps) {
  game.ship_speed = 2;
  start_award(2, 2, 120, 2);
  game.scroll_delta = 3;  // the view moves on faster than the award
  std::vector<float> frames;
  for (int step = 1; step <= 81; ++step) {
    game.frame_counter = step;
    update_awards();
    SCOPED_TRACE(step);
    // Never wrapped: it drifts out of view to the left.
    EXPECT_EQ(game.award_x[0], 2.0f - step);
    EXPECT_EQ(game.award_active[0], step <= 80 ? 1 : 0);
    if (step <= 24) frames.push_back(game.award_frame[0]);
  }
  // A new frame when frame_counter & 7 is 7, cycling 0, 1, 2.
  std::vector<float> expected;
  for (int step = 1; step <= 24; ++step) expected.push_back(step < 7 ? 0 : step < 15 ? 1 : step < 23 ? 2 : 0);
  EXPECT_EQ(frames, expected);
  EXPECT_EQ(game.award_timer[0], 0);
}

TEST_F(Awards, TheDriftLessTheScrollIsRoundedOnce) {
  // 80.1 + (1.39 - 3.8) in double, stored as 0x1.36c28ep+6; rounding the
  // difference first would give 0x1.36c290p+6.
  game.ship_speed = 1.39f;
  start_award(1, 80.1f, 120, 1);
  game.scroll_delta = 3.8f;
  update_awards();
  EXPECT_EQ(game.award_x[0], 0x1.36c28ep+6f);
}

struct ToneCase {
  int tone;
  float high, low;  // the two notes
};

class AwardSound : public Awards, public testing::WithParamInterface<ToneCase> {};

TEST_P(AwardSound, AlternatingNotesFor500MsThenSilenceTo600) {
  const ToneCase& t = GetParam();
  start_award(2, 100, 100, t.tone);
  using Note = std::tuple<int, int32_t, float, float>;  // ms, level, frequency, slide
  std::vector<Note> heard;
  Note last{0, 0, 0.0f, 0.0f};
  for (int ms = 0; ms < 700; ms += 10) {
    if (ms == 600) on_audio_thread([] { synth.voices[1].level = 99; });  // from 600 ms on nothing touches it
    update_awards();
    const SynthVoice& v = synth.voices[1];
    Note now{ms, v.level, v.frequency, v.slide};
    if (std::get<1>(now) != std::get<1>(last) || std::get<2>(now) != std::get<2>(last) ||
        std::get<3>(now) != std::get<3>(last)) {
      heard.push_back(now);
    }
    last = now;
    advance_ms(10);
  }
  // Levels are those of each note, times the master level of 4; the
  // first note waits until the clock has moved past the start.
  std::vector<Note> expected = {
      {10, 8 * 4, t.high, -120.0f},  {90, 7 * 4, t.low, 120.0f},    {170, 7 * 4, t.high, -120.0f},
      {250, 6 * 4, t.low, 120.0f},   {330, 5 * 4, t.high, -120.0f}, {410, 4 * 4, t.low, 120.0f},
      {490, 3 * 4, t.high, -120.0f}, {500, 0, 40.0f, 0.0f},         {600, 99, 40.0f, 0.0f},
  };
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(synth.voices[1].duration, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Tones, AwardSound, testing::Values(ToneCase{1, 24, 16}, ToneCase{2, 36, 24}));

using AwardNotes = Awards;

TEST_F(AwardNotes, NotesAreAtLeast71MsApartHoweverManyAwardsShow) {
  start_award(1, 10, 100, 2);
  start_award(1, 20, 100, 2);
  start_award(2, 30, 100, 1);  // the last one sets the sound
  advance_ms(1);
  update_awards();  // three active awards: the gate lets one note through
  EXPECT_EQ(game.award_sound_sign, -1);
  EXPECT_EQ(synth.voices[1].frequency, 24.0f);
  EXPECT_EQ(game.award_sound_next, 1001u + 70u);
  advance_ms(70);
  update_awards();
  EXPECT_EQ(game.award_sound_sign, -1);  // 70 ms later: still gated
  advance_ms(1);
  update_awards();
  EXPECT_EQ(game.award_sound_sign, 1);
  EXPECT_EQ(synth.voices[1].frequency, 16.0f);
}

TEST_F(AwardNotes, DuringAPauseTheSoundRunsOutButTheAwardStays) {
  start_award(1, 10, 100, 1);
  advance_ms(5);
  update_awards();
  ASSERT_EQ(synth.voices[1].frequency, 24.0f);
  on_audio_thread([] { synth.voices[1].level = 0; });  // the note has died away on the audio thread
  advance_ms(3000);                                    // paused: no game steps
  update_awards();
  EXPECT_EQ(game.award_active[0], 1);
  EXPECT_EQ(game.award_timer[0], 78);
  EXPECT_EQ(synth.voices[1].level, 0);
  EXPECT_EQ(synth.voices[1].frequency, 24.0f);
}

TEST_F(Awards, OneExtraShipAndBombPerThresholdAtMostOnePerFrame) {
  struct {
    int score_before;
    int next_bonus;
    int kind;  // award made first, 0 for none
    std::vector<int> lives_per_frame;
  } cases[] = {
      {9749, 10000, 1, {3, 3}},      // 9999
      {9750, 10000, 1, {4, 4}},      // exactly 10000
      {19600, 20000, 2, {4, 4, 4}},  // 20100: one ship
      {20100, 10000, 0, {4, 5, 5}},  // two thresholds at once: the second a frame later
      {49999, 10000, 0, {4, 5, 6, 7, 7}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.score_before);
    game.score = k.score_before;
    game.next_bonus_score = k.next_bonus;
    game.lives = 3;
    game.smart_bombs = 3;
    on_audio_thread([] { synth.sample_playing = 0; });
    if (k.kind) start_award(k.kind, 10, 100, 1);
    std::vector<int> lives;
    for (size_t f = 0; f < k.lives_per_frame.size(); ++f) {
      update_awards();
      lives.push_back(game.lives);
    }
    EXPECT_EQ(lives, k.lives_per_frame);
    EXPECT_EQ(game.smart_bombs, game.lives);
    int ships = game.lives - 3;
    EXPECT_EQ(game.next_bonus_score, k.next_bonus + 10000 * ships);
    // The bonus sample, the second of the two tables.
    EXPECT_EQ(synth.sample_playing, ships > 0 ? 1 : 0);
    if (ships > 0) {
      EXPECT_EQ(synth.sample_pos, 50000);
    }
  }
}

}  // namespace
