// One-time initialisation, a new game and each attack wave.
#pragma once

void init_game();
void new_game();
void start_wave();
void clear_awards();
