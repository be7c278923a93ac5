#include "state/random.h"

#include "state/game_state.h"

namespace {

// Newton's iteration doubles the correct low bits of the inverse each round.
constexpr uint32_t kMultiplierInverse = [] {
  uint32_t x = kRandomMultiplier;
  for (int i = 0; i < 5; ++i) x *= 2u - kRandomMultiplier * x;
  return x;
}();
static_assert(kRandomMultiplier * kMultiplierInverse == 1u);

}  // namespace

uint32_t previous_random_state(uint32_t state) { return (state - kRandomIncrement) * kMultiplierInverse; }

int random_int_from(uint32_t& state) {
  state = next_random_state(state);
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
