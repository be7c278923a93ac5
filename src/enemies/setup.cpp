// Placeholder: filled in by the work that brings this room.
#include "enemies/setup.h"

void init_game() {}
void new_game() {}
void start_wave() {}
void clear_awards() {}
