// Keyboard state: held keys and latched presses by set-1 scancode.
#pragma once

#include <cstdint>

// A key event read: a key going down is held and latched, one going up is
// no longer held (its latch stays until acted on).
void record_key_event(uint8_t scancode, bool down);

// Acts on a latched press: true if the key was pressed, and the latch is
// cleared, as whoever acts on a press must.
bool take_key_hit(int scancode);
