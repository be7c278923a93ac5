// Keyboard input: held keys and latched presses by set-1 scancode.
#pragma once

// Reads every pending key event, then applies the latched display-mode keys.
void poll_input();
// Every latched F1, F2, F3 in that order, so the last one wins.
void apply_display_mode_keys();

// Acts on a latched press: true if the key was pressed, and the latch is
// cleared, as whoever acts on a press must.
bool take_key_hit(int scancode);
