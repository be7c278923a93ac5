#include <gtest/gtest.h>

#include <cstring>

#include "enemies/setup.h"
#include "enemies/wave_end.h"
#include "state/game_state.h"
#include "support/fresh_game.h"

namespace {

using WaveEnd = FreshGame;

void empty_table() {
  for (ObjectSlot& o : game.object_table) o = ObjectSlot{};
}

}  // namespace

TEST_F(WaveEnd, OnlyAbductorsAndTheSlotsFromThirtyOnHoldAWave) {
  struct Case {
    int slot;
    int32_t active;
    int32_t spawn_delay;
    bool holds;
  };
  const Case cases[] = {
      {0, 1, 0, false},   {9, 1, 0, false},                       // colonists
      {25, 1, 1, false},  {29, 0, 40, false},                     // harriers, in play or waiting
      {10, 1, 1, true},   {24, 0, 1250, true},                    // abductors, hunters
      {30, 1, 1, true},   {39, 0, 60, true},                      // minelayers
      {40, 0, 120, true}, {49, 1, 1, true},                       // clusters
      {50, 0, 5, true},   {69, 1, 1, true},                       // splinters
      {70, 0, 1, true},   {99, 1, 0, true},                       // never filled, still counted
      {12, 0, 0, false},  {33, 0, -4, false},                     // destroyed and idle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    empty_table();
    game.wave_end_timer = 0;
    game.object_table[c.slot].active = c.active;
    game.object_table[c.slot].spawn_delay = c.spawn_delay;
    check_wave_end();
    EXPECT_EQ(game.wave_end_timer, c.holds ? 0 : 19);
  }
}

TEST_F(WaveEnd, CountdownShowsTheMessageAtTwoAndStartsTheNextWaveAtOne) {
  new_game();
  game.wave = 3;
  empty_table();
  for (int expected = 19; expected >= 2; --expected) {
    check_wave_end();
    EXPECT_EQ(game.wave_end_timer, expected);
    EXPECT_EQ(game.wave, 3);
    if (expected == 10) game.object_table[30].active = 1;  // too late: not re-armed
  }
  EXPECT_STREQ(game.format_buffer, "ATTACK WAVE 3 COMPLETE");
  check_wave_end();
  EXPECT_EQ(game.wave_end_timer, 1);
  EXPECT_EQ(game.wave, 4);
  // The new wave's enemies are all waiting to materialise.
  EXPECT_EQ(game.object_table[30].active, 0);
  EXPECT_GE(game.object_table[30].spawn_delay, 50);
  EXPECT_GE(game.object_table[10].spawn_delay, 50);
  check_wave_end();
  EXPECT_EQ(game.wave_end_timer, 0);
  check_wave_end();
  EXPECT_EQ(game.wave_end_timer, 0);
}

TEST_F(WaveEnd, MessageNamesTheWaveJustCompleted) {
  const struct {
    int wave;
    const char* text;
  } cases[] = {{1, "ATTACK WAVE 1 COMPLETE"}, {10, "ATTACK WAVE 10 COMPLETE"}, {123, "ATTACK WAVE 123 COMPLETE"}};
  for (const auto& c : cases) {
    game.wave = c.wave;
    game.wave_end_timer = 3;
    game.object_table[10].active = 1;
    check_wave_end();
    EXPECT_STREQ(game.format_buffer, c.text);
  }
}

TEST_F(WaveEnd, CountColonistsCountsEveryLiveOneWhateverItsState) {
  empty_table();
  EXPECT_EQ(count_colonists(), 0);
  for (int i = 0; i < 6; ++i) {
    game.object_table[i].active = 1;
    game.object_table[i].state = i + 1;  // walking, seized, lifted, falling, carried, held
  }
  game.object_table[7].state = 1;  // inactive: lost
  game.object_table[10].active = 1;  // not a colonist
  EXPECT_EQ(count_colonists(), 6);
}
