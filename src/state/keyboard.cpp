#include "state/keyboard.h"

#include "platform/display_modes.h"
#include "platform/platform.h"
#include "state/game_state.h"

void apply_display_mode_keys() {
  // A failed switch leaves the previous surface in use.
  for (const ModeKey& k : kModeKeys) {
    if (take_key_hit(k.scancode)) platform().set_video_mode(k.mode);
  }
}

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
