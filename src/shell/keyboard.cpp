/*
 * Drains pending key events into the shared key tables. A release clears only the held state, so a
 * tap within one poll stays latched until taken.
 */
#include "shell/keyboard.h"

#include "shell/display_modes.h"
#include "shell/platform.h"
#include "state/game_state.h"

void poll_input() {
  KeyEvent event;
  while (platform().poll_event(event)) {
    if (event.down) {
      game.key_down[event.scancode] = 1;
      game.key_hit[event.scancode] = 1;
    } else {
      game.key_down[event.scancode] = 0;
    }
  }
  apply_display_mode_keys();
}

bool take_key_hit(int scancode) {
  if (!game.key_hit[scancode]) return false;
  game.key_hit[scancode] = 0;
  return true;
}
