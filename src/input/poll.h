// The input poll every screen and the main loop make once a pass: the key
// events the platform has, and then the display-mode keys, which the poll
// acts on itself by switching the platform's mode.
#pragma once

// Reads every pending key event, then applies the latched display-mode keys.
void poll_input();
// Every latched F1, F2, F3 in that order, so the last one wins.
void apply_display_mode_keys();
