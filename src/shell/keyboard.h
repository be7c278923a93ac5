// Keyboard input: held keys and latched presses by set-1 scancode.
#pragma once

void poll_input();

// Acts on a latched press: true if the key was pressed, and the latch is
// cleared, as whoever acts on a press must.
bool take_key_hit(int scancode);
