// Steering the game's random stream from a test: the generator is a plain
// linear congruential one, so any wanted next draw can be arranged by
// stepping its state back, and upcoming draws can be read without taking
// them.
#pragma once

#include <array>
#include <cstdint>

#include "state/game_state.h"
#include "state/random.h"

// The next random_int() returns `value` (0 to 32767).
inline void force_next_draw(int value) {
  game.random_state = previous_random_state(static_cast<uint32_t>(value) << 16);
}

// The next two random_int() calls return `first` and `second`. A draw leaves
// 17 bits of the state free (the top one and the low 16); one of those 2^17
// states draws `second` next. False if none does.
inline bool force_next_draws(int first, int second) {
  for (uint32_t free = 0; free < (1u << 17); ++free) {
    uint32_t after = (static_cast<uint32_t>(first) << 16) | ((free >> 16) << 31) | (free & 0xFFFFu);
    uint32_t next = next_random_state(after);
    if (static_cast<int>((next / 65536u) % 32768u) != second) continue;
    game.random_state = previous_random_state(after);
    return true;
  }
  return false;
}

// The random_unit() values that the next `count` draws will give, in order,
// leaving the stream where it was.
template <int N>
inline std::array<float, N> peek_units() {
  uint32_t saved = game.random_state;
  std::array<float, N> out{};
  for (float& v : out) v = random_unit();
  game.random_state = saved;
  return out;
}

// How many draws the stream has advanced from `before` to now (up to `limit`).
inline int draws_since(uint32_t before, int limit = 1000) {
  uint32_t now = game.random_state;
  game.random_state = before;
  int count = 0;
  while (game.random_state != now && count < limit) {
    random_int();
    ++count;
  }
  game.random_state = now;
  return count;
}
