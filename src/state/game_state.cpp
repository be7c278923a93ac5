/*
 * Resets the one game in place: zeroed bytes, then random_state 1.
 */
#include "state/game_state.h"

#include <cstring>
#include <new>

GameState game{};

void reset_game_state() {
  std::memset(static_cast<void*>(&game), 0, sizeof game);
  new (&game) GameState{};
}
