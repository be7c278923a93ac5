/*
 * Searches kModeKeys in order; the pointer returned leads into that constant table.
 */
#include "platform/display_modes.h"

const VideoMode* display_mode_of_key(int scancode) {
  for (const ModeKey& k : kModeKeys) {
    if (k.scancode == scancode) return &k.mode;
  }
  return nullptr;
}
