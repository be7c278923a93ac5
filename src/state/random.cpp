#include "state/random.h"

#include "state/game_state.h"

int random_int_from(uint32_t& state) {
  // The portable linear congruential generator long used as the reference
  // rand(): 31-bit arithmetic is done in 32 bits unsigned, so it never overflows.
  state = state * 1103515245u + 12345u;
  return static_cast<int>((state / 65536u) % 32768u);
}

int random_int() { return random_int_from(game.random_state); }

f32 random_unit() { return random_int() / 32767.0; }

// From the divider row, not the playfield's top: 50 to 230, one row higher
// than objects are kept. The first motion step wraps or clamps a row of 50,
// and a ship that jumps there is only stopped from climbing further.
// Kept as the game has always played.
f32 random_row() { return random_unit() * kPlayfieldHeight + kScannerDividerRow; }

f32 random_drift() {
  f32 v = random_unit() - 0.5;
  if (v <= 0) return v - 0.3;
  return v + 0.3;
}
