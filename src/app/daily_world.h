// The daily challenge's world: every game of one day begins from one state,
// the one a fresh start-up makes with its random state set to the day's
// seed just before the new game. A score server makes that state too and
// knows a day's game by it, byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The game the title begins plays that seed's world; none, the world the
// start-up left, as always. Set once from the command line, before the run;
// day, if known, is the day (YYYY-MM-DD) whose seed it is.
void play_daily_world(std::optional<uint32_t> seed, const std::string& day = "");
std::optional<uint32_t> daily_world_seed();
// What the hall of fame marks the day's game with: the day, else the seed.
std::string daily_world_mark();

// Right after init_game(): keeps the fresh start-up's state, with no key
// held (a key pressed during the intro is no part of the day's world).
void keep_start_up_state();
// The game becomes the day's world: the kept start-up state, its random
// state the seed, and a new game begun from it.
void begin_daily_game(uint32_t seed);

// The state (as state_bytes writes it) every game of the seed's world
// begins from, made as a fresh start-up on a platform of its own. It plays
// the one global game: one caller at a time. Empty if the game's data files
// cannot be read.
std::vector<uint8_t> daily_start_state(uint32_t seed);
