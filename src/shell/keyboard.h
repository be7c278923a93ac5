// Keyboard input: held keys and latched presses by set-1 scancode.
#pragma once

void poll_input();
