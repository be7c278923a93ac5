#include <gtest/gtest.h>

#include <vector>

#include "enemies/setup.h"
#include "enemies/wave_end.h"
#include "gfx/frame_buffer.h"
#include "state/game_state.h"
#include "support/fresh_game.h"

namespace {

using Planet = FreshGame;

void lose_all_colonists() {
  for (int i = 0; i < 10; ++i) game.object_table[i].active = 0;
}

void expect_hunter(const ObjectSlot& o) {
  EXPECT_EQ(o.state, 5);
  EXPECT_EQ(o.sprite, 11);
  EXPECT_EQ(o.colour, colour_table[13]);
  EXPECT_EQ(o.ai_timer, 1);
}

// Runs check_planet n times; returns the planet flash timer of every frame
// that started a flash.
std::vector<int> flashes_over(int n) {
  std::vector<int> at;
  for (int k = 0; k < n; ++k) {
    game.flash_timer = 0;
    check_planet();
    if (game.flash_timer == 2) {
      EXPECT_EQ(game.flash_colour, colour_table[13]);
      at.push_back(game.planet_flash_timer);
    }
  }
  return at;
}

}  // namespace

TEST_F(Planet, LastColonistGoneDestroysThePlanetAndMakesEveryAbductorAHunter) {
  new_game();
  ObjectSlot& lifting = game.object_table[11];
  lifting = ObjectSlot{333, 80, 0.5f, -0.3f, 1, 1, 8, 2, 4, 3, 0, colour_table[10], 150, 0, 1, 1};
  const ObjectSlot waiting = game.object_table[20];  // still waiting to materialise
  // One colonist is left, carried by the ship: the planet stands.
  lose_all_colonists();
  game.object_table[4].active = 1;
  game.object_table[4].state = 5;
  check_planet();
  EXPECT_EQ(game.planet_intact, 1);
  EXPECT_EQ(lifting.state, 4);

  game.object_table[4].active = 0;
  check_planet();
  EXPECT_EQ(game.planet_intact, 0);
  EXPECT_EQ(game.planet_flash_timer, 99);
  EXPECT_EQ(game.flash_timer, 2);
  for (int i = 10; i < 25; ++i) {
    SCOPED_TRACE(i);
    expect_hunter(game.object_table[i]);
  }
  // Only the kind changes: place, speed and materialisation stay.
  EXPECT_EQ(lifting.x, 333.0f);
  EXPECT_EQ(lifting.y, 80.0f);
  EXPECT_EQ(lifting.vx, 0.5f);
  EXPECT_EQ(lifting.vy, -0.3f);
  EXPECT_EQ(lifting.active, 1);
  EXPECT_EQ(game.object_table[20].active, 0);
  EXPECT_EQ(game.object_table[20].spawn_delay, waiting.spawn_delay);
  EXPECT_EQ(game.object_table[20].x, waiting.x);
  // Destroying the planet does not end the wave: its hunters remain.
  check_wave_end();
  EXPECT_EQ(game.wave_end_timer, 0);
}

TEST_F(Planet, TwentyFiveFlashesEveryFourthFrame) {
  new_game();
  lose_all_colonists();
  std::vector<int> expected;
  for (int t = 99; t >= 3; t -= 4) expected.push_back(t);
  EXPECT_EQ(expected.size(), 25u);
  EXPECT_EQ(flashes_over(120), expected);
  EXPECT_EQ(game.planet_flash_timer, 0);
}

TEST_F(Planet, LaterWavesBringHuntersAndColonistsThatNeverDestroyItAgain) {
  new_game();
  lose_all_colonists();
  flashes_over(100);
  ASSERT_EQ(game.planet_intact, 0);

  game.wave = 2;
  start_wave();
  for (int i = 10; i < 25; ++i) {
    SCOPED_TRACE(i);
    expect_hunter(game.object_table[i]);
    EXPECT_EQ(game.object_table[i].active, 0);
    EXPECT_GE(game.object_table[i].spawn_delay, 50);
  }
  EXPECT_EQ(count_colonists(), 0);

  // The fourth wave gives the colonists back, and they count for its bonus.
  game.wave = 4;
  start_wave();
  EXPECT_EQ(count_colonists(), 10);
  for (int i = 10; i < 25; ++i) EXPECT_EQ(game.object_table[i].state, 5) << i;

  // Losing them all again leaves the planet as it is: no second destruction.
  lose_all_colonists();
  EXPECT_TRUE(flashes_over(10).empty());
  EXPECT_EQ(game.planet_flash_timer, 0);
  EXPECT_EQ(game.planet_intact, 0);

  // Only a new game brings the planet back.
  new_game();
  EXPECT_EQ(game.planet_intact, 1);
}
