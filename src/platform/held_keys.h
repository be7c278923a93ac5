// A key held from several controls at once (keyboard keys, touch buttons,
// pad buttons, sticks) is one key to the game: it goes down when the first
// control presses it and up when the last one lets go, whichever that is.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

class HeldKeys {
 public:
  // One more, or one fewer, control holding key: whether the game sees the
  // key change (the first press, the last release). A release of a key no
  // control holds changes nothing.
  bool press(uint8_t key);
  bool release(uint8_t key);
  // The keyboard's own report of one of its keys (each key one control): a
  // report of the state the key is in already changes nothing.
  bool keyboard(uint8_t key, bool down);

 private:
  std::array<int, 256> holders_{};
  std::bitset<256> keyboard_down_;
};
