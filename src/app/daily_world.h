// The daily challenge's world: every game of one day begins from one state,
// the one a fresh start-up makes with its random state set to the day's
// seed just before the new game. A score server makes that state too and
// knows a day's game by it, byte for byte.
#pragma once

#include <cstdint>
#include <optional>

// The game the title begins plays that seed's world; none, the world the
// start-up left, as always. Set once from the command line, before the run.
void play_daily_world(std::optional<uint32_t> seed);
std::optional<uint32_t> daily_world_seed();

// Right after init_game(): keeps the fresh start-up's state, with no key
// held (a key pressed during the intro is no part of the day's world).
void keep_start_up_state();
// The game becomes the day's world: the kept start-up state, its random
// state the seed, and a new game begun from it.
void begin_daily_game(uint32_t seed);
