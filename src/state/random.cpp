#include "state/random.h"

#include "state/game_state.h"

int random_int_from(uint32_t& state) {
  // The portable linear congruential generator long used as the reference
  // rand(): 31-bit arithmetic is done in 32 bits unsigned, so it never overflows.
  state = state * 1103515245u + 12345u;
  return static_cast<int>((state / 65536u) % 32768u);
}

int random_int() { return random_int_from(game.random_state); }

float random_unit() { return static_cast<float>(random_int() / 32767.0); }

float random_drift() {
  float v = random_unit() - 0.5f;
  if (v <= 0) return v - 0.3f;
  return v + 0.3f;
}
