// What must hold between any two passes of a game, whatever the player does.
#pragma once

#include <string>

#include "state/game_state.h"

// Empty when every invariant holds; otherwise the first broken one, naming
// the field and its value. The simulator checks them after every pass; a
// game's replay, before its start state is played from.
std::string check_invariants(const GameState& g = game);

// Empty when a game can be played on from g: one has been set up in it and
// every invariant holds; otherwise why not, naming the field. What a game's
// replay is checked with before its start state is played from.
std::string check_start_state(const GameState& g);
