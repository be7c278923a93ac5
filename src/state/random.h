// The game's own random stream: integers 0 to 32767 from a fixed start state,
// the same sequence on every platform and C library, so a game is decided by
// its key events alone. Nothing outside play may draw from it.
#pragma once

#include <cstdint>

#include "state/f32.h"

constexpr int kRandomMax = 32767;

// The generator: the portable linear congruential generator long used as the
// reference rand(), its 31-bit arithmetic done in 32 bits unsigned, so it
// never overflows.
constexpr uint32_t kRandomMultiplier = 1103515245u;
constexpr uint32_t kRandomIncrement = 12345u;
constexpr uint32_t next_random_state(uint32_t state) { return state * kRandomMultiplier + kRandomIncrement; }
// The step undone: the multiplier is odd, so it has an inverse modulo 2^32.
uint32_t previous_random_state(uint32_t state);

int random_int();  // 0 to 32767
// One step of the same generator on a state of the caller's own (0 to 32767):
// for a stream that must stay apart from the game's, such as the noise voice.
int random_int_from(uint32_t& state);
f32 random_unit();   // random_int() / 32767.0: 0.0 to 1.0, both ends included
f32 random_drift();  // a signed drift of magnitude 0.3 to 0.8
f32 random_row();    // a row from 50 to 230, where jumps and placements land
