#include <gtest/gtest.h>

#include <cstring>

#include "app/main_loop.h"
#include "enemies/setup.h"
#include "enemies/wave_end.h"
#include "gfx/frame_buffer.h"
#include "platform/keys.h"
#include "ship/collisions.h"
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
      {0, 1, 0, false},   {9, 1, 0, false},     // colonists
      {25, 1, 1, false},  {29, 0, 40, false},   // harriers, in play or waiting
      {10, 1, 1, true},   {24, 0, 1250, true},  // abductors, hunters
      {30, 1, 1, true},   {39, 0, 60, true},    // minelayers
      {40, 0, 120, true}, {49, 1, 1, true},     // clusters
      {50, 0, 5, true},   {69, 1, 1, true},     // splinters
      {70, 0, 1, true},   {99, 1, 0, true},     // never filled, still counted
      {12, 0, 0, false},  {33, 0, -4, false},   // destroyed and idle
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
  game.object_table[7].state = 1;    // inactive: lost
  game.object_table[10].active = 1;  // not a colonist
  EXPECT_EQ(count_colonists(), 6);
}

// Whole passes of the main loop, from the last enemy's going to the next wave.
namespace {

class WaveTimeline : public FreshGame {
 protected:
  void SetUp() override {
    FreshGame::SetUp();
    start_game_without_enemies();
  }

  void start_game_without_enemies() {
    game = GameState{};
    init_game();
    new_game();
    for (int i = kFirstAbductor; i < kObjectSlots; ++i) game.object_table[i] = ObjectSlot{};
  }

  // An enemy in play away from the ship, materialised as the game does it.
  ObjectSlot& enemy(int slot, float x, float y) {
    ObjectSlot& o = game.object_table[slot];
    o = ObjectSlot{};
    o.active = 1;
    o.spawn_delay = 1;
    o.x = x;
    o.y = y;
    o.sprite = slot >= kFirstCluster ? 17 : 14;
    o.points = slot >= kFirstCluster ? 1000 : 250;
    o.colour = colour_table[4];
    o.wraps_vertically = 1;
    return o;
  }

  void press_in_next_pass(int scancode) { fake.tap(fake.polls, static_cast<uint8_t>(scancode)); }

  // Passes until the wave number changes; returns how many were frozen.
  int frozen_passes_until_next_wave(int limit = 400) {
    int frozen = 0;
    int wave = game.wave;
    for (int k = 0; k < limit && game.wave == wave; ++k) {
      int frame = game.frame_counter;
      run_pass();
      if (game.wave == wave && game.frame_counter == frame) ++frozen;
    }
    return frozen;
  }
};

}  // namespace

TEST_F(WaveTimeline, CountdownMessageAndNextWaveFrameByFrame) {
  game.wave = 3;
  ObjectSlot& last = enemy(30, 800, 150);
  run_pass();
  EXPECT_EQ(game.wave_end_timer, 0);

  // Destroyed before the next pass's motion step, as by the collision step.
  destroy_object(last, last.x + 7);
  run_pass();  // frame 0
  EXPECT_EQ(game.wave_end_timer, 19);
  for (int frame = 1; frame <= 16; ++frame) {
    run_pass();
    EXPECT_EQ(game.wave_end_timer, 19 - frame) << frame;
    EXPECT_EQ(game.message_active, 0) << frame;
  }
  run_pass();  // frame 17
  EXPECT_EQ(game.wave_end_timer, 2);
  EXPECT_EQ(game.message_active, 1);
  EXPECT_STREQ(game.message_text, "ATTACK WAVE 3 COMPLETE");
  EXPECT_EQ(game.message_kind, 2);

  // The 150 frames of the message and one more, frozen; then the next wave.
  EXPECT_EQ(frozen_passes_until_next_wave(), 151);
  EXPECT_EQ(game.wave, 4);
  EXPECT_EQ(game.wave_end_timer, 1);
  EXPECT_EQ(game.message_active, 0);
  run_pass();
  EXPECT_EQ(game.wave_end_timer, 0);
  EXPECT_EQ(game.wave, 4);
}

TEST_F(WaveTimeline, HarriersDoNotHoldTheWaveUpAndGoWithIt) {
  ObjectSlot& harrier = enemy(26, 900, 120);
  harrier.sprite = 23;
  run_pass();
  EXPECT_EQ(game.wave_end_timer, 19);
  EXPECT_EQ(harrier.active, 1);
  frozen_passes_until_next_wave();
  EXPECT_EQ(game.wave, 2);
  EXPECT_EQ(harrier.active, 0);
  EXPECT_EQ(harrier.spawn_delay, 0);
}

TEST_F(WaveTimeline, ClusterAsTheLastEnemyHoldsTheWaveUntilItsSplintersAreGone) {
  ObjectSlot& cluster = enemy(40, 800, 150);
  destroy_object(cluster, cluster.x + 7);
  for (int k = 0; k < 4; ++k) {
    run_pass();
    EXPECT_EQ(game.wave_end_timer, 0) << k;
  }
  // The five splinters are in play now.
  for (int i = 50; i < 55; ++i) EXPECT_EQ(game.object_table[i].active, 1) << i;
  for (int i = 50; i < 54; ++i) destroy_object(game.object_table[i], game.object_table[i].x + 7);
  run_pass();
  EXPECT_EQ(game.wave_end_timer, 0);
  destroy_object(game.object_table[54], game.object_table[54].x + 7);
  run_pass();
  EXPECT_EQ(game.wave_end_timer, 19);
}

TEST_F(WaveTimeline, ShipDestroyedWithTheLastEnemyCostsNoLife) {
  // The last enemy sits on the ship: both go in the same collision step.
  enemy(30, game.ship_x, game.ship_y);
  run_pass();
  EXPECT_EQ(game.ship_destroyed, 1);
  EXPECT_EQ(game.object_table[30].active, 0);
  EXPECT_EQ(game.wave_end_timer, 19);
  frozen_passes_until_next_wave();
  EXPECT_EQ(game.wave, 2);
  // The new wave puts the ship back long before its countdown could end.
  EXPECT_EQ(game.ship_destroyed, 0);
  EXPECT_EQ(game.death_timer, 0);
  EXPECT_EQ(game.lives, 3);
  EXPECT_EQ(game.ship_sprite, 2);
}

TEST_F(WaveTimeline, NewGameDuringTheCountdownOrTheMessageStartsOverAtWaveOne) {
  // Passes after the last enemy went at which F12 is pressed: in the
  // countdown, in the frame the message starts, and well into the message.
  for (int press_at : {5, 17, 80}) {
    SCOPED_TRACE(press_at);
    start_game_without_enemies();
    game.wave = 5;
    run_pass();  // frame 0: nothing left
    for (int k = 1; k < press_at; ++k) run_pass();
    press_in_next_pass(key::kF12);
    run_pass();
    EXPECT_EQ(game.wave, 1);
    EXPECT_EQ(game.wave_end_timer, 0);
    EXPECT_EQ(game.message_active, 0);
    EXPECT_EQ(game.game_frozen, 0);
    // The new game's waiting enemies keep wave 1 going.
    for (int k = 0; k < 200; ++k) run_pass();
    EXPECT_EQ(game.wave, 1);
    EXPECT_EQ(game.wave_end_timer, 0);
    EXPECT_EQ(game.message_active, 0);
  }
}

TEST_F(WaveTimeline, ColonistsGivenBackAfterThePlanetsDestructionEarnTheBonus) {
  // Wave 3 loses its last colonist; the planet goes.
  game.wave = 3;
  for (int i = 0; i < 10; ++i) game.object_table[i].active = 0;
  ObjectSlot& last = enemy(30, 800, 150);
  run_pass();
  EXPECT_EQ(game.planet_intact, 0);
  destroy_object(last, last.x + 7);
  frozen_passes_until_next_wave();
  ASSERT_EQ(game.wave, 4);
  EXPECT_EQ(count_colonists(), 10);

  // Clear wave 4 of its hunters and the rest: ten colonists at 400 each.
  for (int i = kFirstAbductor; i < kObjectSlots; ++i) game.object_table[i] = ObjectSlot{};
  int score = game.score;
  frozen_passes_until_next_wave();
  EXPECT_EQ(game.wave, 5);
  EXPECT_EQ(game.score - score, 10 * 4 * 100);
  EXPECT_EQ(game.planet_intact, 0);
}
