// The main loop: one pass per frame in a fixed order until Escape is held.
#pragma once

void run_game();
void pace_frame();
void handle_function_keys();
// One pass of the loop, from the draw pass to the siren.
void run_pass();
