// A state as a game in play has it, as far as the invariants ask, for tests
// that build a game's start state by hand instead of playing to one.
#pragma once

#include "state/game_state.h"

inline void put_in_play(GameState& g) {
  g.next_bonus_score = 10000;
  g.wave = 1;
  g.ship_facing = 1;
  for (int i = 0; i < kTerrainColumns; ++i) {
    g.terrain_height[i] = 200;
    g.terrain_line[i] = 200;
  }
  g.ship_x = 100.0;
  g.ship_y = 120.0;
  g.next_harrier = kFirstHarrier;
  g.next_splinter = kFirstSplinter;
}
