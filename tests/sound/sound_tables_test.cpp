// The two sample tables: their first entries, the gap between them, the
// slowing alert pattern, the bonus sweeps and their restarts, and a checksum
// of the whole area that shows any change in float handling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "sound/sound_tables.h"
#include "sound/synth.h"
#include "support/fresh_game.h"

namespace {

class SoundTables : public FreshGame {
 protected:
  void SetUp() override {
    FreshGame::SetUp();
    build_sound_tables();
  }
  static std::vector<int> entries(int from, int to) { return {synth.sample_data + from, synth.sample_data + to}; }
  // Lengths of the runs of equal entries in [from, to).
  static std::vector<int> runs(int from, int to) {
    std::vector<int> lengths{1};
    for (int i = from + 1; i < to; ++i) {
      if (synth.sample_data[i] == synth.sample_data[i - 1]) {
        ++lengths.back();
      } else {
        lengths.push_back(1);
      }
    }
    return lengths;
  }
};

TEST_F(SoundTables, NamedEntries) {
  struct Range {
    int from, to, value;
  };
  for (Range r : {Range{0, 15, 15}, Range{15, 20, -15}, Range{48000, 50000, 0}, Range{50000, 50002, 15},
                  Range{50002, 50005, -15}, Range{98000, kSampleAreaSize, 0}}) {
    EXPECT_EQ(entries(r.from, r.to), std::vector<int>(r.to - r.from, r.value))
        << "entries " << r.from << " to " << r.to;
  }
}

TEST_F(SoundTables, EveryTableEntryIsPlusOrMinus15) {
  for (int start : {0, 50000})
    for (int i = start; i < start + 48000; ++i) ASSERT_EQ(std::abs(synth.sample_data[i]), 15) << i;
}

TEST_F(SoundTables, TheAlertPatternStartsWithItsStepsOfFive) {
  std::vector<int> first = runs(0, 120);
  first.resize(9);
  EXPECT_EQ(first, (std::vector<int>{15, 5, 5, 5, 5, 10, 10, 20, 15}));
}

TEST_F(SoundTables, TheAlertStepsSlowToAbout19EntriesByTheEnd) {
  // One pattern of 15 steps makes 8 runs (the last -1 steps join the first
  // +1 steps of the next). Take the last whole pattern before the final run.
  std::vector<int> late = runs(46000, 48000);
  ASSERT_GT(late.size(), 9u);
  int pattern = 0;
  for (size_t i = late.size() - 9; i < late.size() - 1; ++i) pattern += late[i];
  EXPECT_NEAR(pattern / 15.0, 5.0 + 48000 * 0.0003, 0.2);
}

TEST_F(SoundTables, TheBonusTableBeginsWithRunsOfTwoAndThree) {
  EXPECT_EQ(entries(50000, 50010), (std::vector<int>{15, 15, -15, -15, -15, 15, 15, -15, -15, -15}));
}

// A sweep ends slow (half-period about 270 samples). The restart brings back
// a short half-period while the accumulator still holds up to 270, so the
// next sweep opens with a change of sign every sample until it drains: a
// zap. A burst after a quiet stretch marks each restart, to the sample.
TEST_F(SoundTables, TheBonusSweepsRestartAt4000AndEvery4001After) {
  std::vector<bool> change(48000, false);
  for (int n = 1; n < 48000; ++n) change[n] = synth.sample_data[50000 + n] != synth.sample_data[50000 + n - 1];
  std::vector<int> burst_starts;
  for (int n = 20; n + 2 < 48000; ++n) {
    bool quiet_before = true;
    for (int q = n - 20; q < n; ++q) quiet_before = quiet_before && !change[q];
    if (quiet_before && change[n] && change[n + 1] && change[n + 2]) burst_starts.push_back(n);
  }
  std::vector<int> expected;
  for (int restart = 4000; restart <= 44010; restart += 4001) expected.push_back(restart + 1);
  EXPECT_EQ(burst_starts, expected);
  EXPECT_EQ(expected.back(), 44011);
  EXPECT_EQ(expected.size(), 11u);
}

// FNV-1a over the whole sample area. The figure was checked against a
// separate emulation of the 32-bit float steps; with single-precision
// steps or a double accumulator the sum changes.
TEST_F(SoundTables, ChecksumOfTheWholeArea) {
  uint32_t hash = 2166136261u;
  for (int8_t entry : synth.sample_data) {
    hash ^= static_cast<uint8_t>(entry);
    hash *= 16777619u;
  }
  EXPECT_EQ(hash, 0x776e5c5fu);
}

TEST_F(SoundTables, RebuildingGivesTheSameArea) {
  std::vector<int> before = entries(0, kSampleAreaSize);
  synth.sample_data[12345] = 99;
  build_sound_tables();
  EXPECT_EQ(entries(0, kSampleAreaSize), before);
}

}  // namespace
