// One-time initialisation, a new game and each attack wave.
#pragma once

#include <cstdint>

void init_game();
// The synthesizer as init_game sets it up: its master level, and the sample
// tables built. A game replayed from its start state needs it as much.
void set_up_synth();
void new_game();
void start_wave();
// The ship at its start column and row, facing right, at rest, the camera at 0.
void reset_ship_and_camera();
// A wait of 50 to 119 frames before an enemy materialises, long enough for
// the implosion to play every time.
int32_t random_spawn_delay();
void clear_awards();
