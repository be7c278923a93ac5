/*
 * Counts the holders of each key and reports only the moves between 0 and 1.
 */
#include "platform/held_keys.h"

bool HeldKeys::press(uint8_t key) { return holders_[key]++ == 0; }

bool HeldKeys::release(uint8_t key) {
  // A count of -1 would hide the next press.
  if (holders_[key] == 0) return false;
  return --holders_[key] == 0;
}

bool HeldKeys::keyboard(uint8_t key, bool down) {
  if (keyboard_down_[key] == down) return false;
  keyboard_down_[key] = down;
  return down ? press(key) : release(key);
}
