#include "state/random.h"

#include "state/game_state.h"

int random_int() {
  // The portable linear congruential generator long used as the reference
  // rand(): 31-bit arithmetic is done in 32 bits unsigned, so it never overflows.
  game.random_state = game.random_state * 1103515245u + 12345u;
  return static_cast<int>((game.random_state / 65536u) % 32768u);
}

float random_unit() { return static_cast<float>(random_int() / 32767.0); }

float random_drift() {
  float v = random_unit() - 0.5f;
  if (v <= 0) return v - 0.3f;
  return v + 0.3f;
}
