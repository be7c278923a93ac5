/*
 * Latches presses apart from held keys, so a quick tap still counts.
 */
#include "state/keyboard.h"

#include "state/game_state.h"

void record_key_event(uint8_t scancode, bool down) {
  game.key_down[scancode] = down ? 1 : 0;
  // Several downs before a take count as one.
  if (down) game.key_hit[scancode] = 1;
}

bool take_key_hit(int scancode) {
  if (!game.key_hit[scancode]) return false;
  game.key_hit[scancode] = 0;
  return true;
}
