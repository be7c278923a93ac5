// Keys by their place on the keyboard, as a browser names them
// (KeyboardEvent.code: "KeyA" is the key where QWERTY has A, whatever the
// layout prints on it).
#pragma once

#include <cstdint>
#include <string_view>

// The set-1 scancode of the key at that place, or 0 for a key the game does
// not know.
uint8_t scancode_from_key_code(std::string_view code);
