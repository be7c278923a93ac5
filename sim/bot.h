// A player that reads the game state and plays on purpose: it flies at the
// nearest enemy, lines up and fires, catches falling colonists and sets them
// down, bombs crowds, jumps away from a ram and starts a new game when the
// last ship is lost. Its key events can be recorded as a script, which then
// replays from the keys alone.
#pragma once

#include <vector>

#include "platform/platform.h"

class Bot {
 public:
  void next_pass(std::vector<KeyEvent>& events);

 private:
  void hold(std::vector<KeyEvent>& events, int scancode, bool down);
  void tap(std::vector<KeyEvent>& events, int scancode);

  bool held_[256] = {};
  long pass_ = 0;
  long last_reverse_ = -100;
  long last_fire_ = -100;
};
