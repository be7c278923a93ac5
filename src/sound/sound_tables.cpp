#include "sound/sound_tables.h"

#include "sound/synth.h"

namespace {

constexpr int kAlertStart = 0;
constexpr int kBonusStart = 50000;
constexpr int kTableLength = 48000;
constexpr int kAmplitude = 15;

// Built here first and copied in whole: at a new game the sample player may
// be reading the area.
int8_t tables[kSampleAreaSize];

// Both tables step in plain 32-bit float arithmetic, except the steps marked
// as double: with that rule they come out the same on every machine.

// A rushing noise falling in pitch: a fixed pattern of signs stepped through
// ever more slowly.
void build_alert_table() {
  constexpr int kPattern[] = {+1, +1, +1, -1, +1, -1, +1, -1, -1, +1, +1, -1, -1, -1, -1};
  constexpr int kSteps = sizeof kPattern / sizeof kPattern[0];
  float period = 5.0f;
  float acc = 0.0f;
  int index = 0;
  for (int n = 0; n < kTableLength; ++n) {
    acc = acc + 1.0f;
    if (acc > period) {
      acc = acc - period;
      index = (index + 1) % kSteps;
    }
    tables[kAlertStart + n] = static_cast<int8_t>(kAmplitude * kPattern[index]);
    // Double-precision step, rounded into the float: the table is exact.
    period = static_cast<float>(static_cast<double>(period) + 0.0003);
  }
}

// Twelve falling zaps: a square wave whose half-period grows by 0.12 % a
// sample after the first 100, restarted every 4001 samples a little higher.
void build_bonus_table() {
  float base = 2.5f;
  float period = base;
  float acc = 0.0f;
  float count = 0.0f;
  int sign = kAmplitude;
  for (int n = 0; n < kTableLength; ++n) {
    acc = acc + 1.0f;
    count = count + 1.0f;
    if (acc > period) {
      acc = acc - period;
      sign = -sign;
    }
    tables[kBonusStart + n] = static_cast<int8_t>(sign);
    // The products are double precision, rounded into the floats.
    if (count > 100.0f) period = static_cast<float>(static_cast<double>(period) + static_cast<double>(period) * 0.0012);
    if (count > 4000.0f) {
      count = 0.0f;
      base = static_cast<float>(static_cast<double>(base) * 0.96);
      period = base;
    }
  }
}

}  // namespace

void build_sound_tables() {
  // The tables come out the same every time: computed once a process (a
  // verifier judging a game builds them at start-up and at each new game),
  // copied in at every call.
  static const bool built = [] {
    build_alert_table();
    build_bonus_table();
    return true;
  }();
  (void)built;
  load_sample_area(tables);
}

void play_alert_sample() { play_sample(kAlertStart, kTableLength); }

void play_bonus_sample() { play_sample(kBonusStart, kTableLength); }
