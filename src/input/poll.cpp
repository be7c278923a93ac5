#include "input/poll.h"

#include "platform/display_modes.h"
#include "platform/platform.h"
#include "state/keyboard.h"

void apply_display_mode_keys() {
  // A failed switch leaves the previous surface in use.
  for (const ModeKey& k : kModeKeys) {
    if (take_key_hit(k.scancode)) platform().set_video_mode(k.mode);
  }
}

void poll_input() {
  KeyEvent event;
  while (platform().poll_event(event)) record_key_event(event.scancode, event.down);
  apply_display_mode_keys();
}
