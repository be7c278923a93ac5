// Random play: presses, holds and releases every key the game reads, from a
// seed of its own (never the game's random stream).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

class Monkey {
 public:
  Monkey(uint64_t seed, bool allow_escape);
  // The key events of the next pass.
  void next_pass(std::vector<KeyEvent>& events);

 private:
  uint32_t next_random();

  uint64_t state_;
  bool allow_escape_;
  bool held_[256] = {};
  // A pause is mostly short: the passes until P is pressed again, or 0.
  int pause_left_ = 0;
};
