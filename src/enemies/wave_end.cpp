// Placeholder: filled in by the work that brings this room.
#include "enemies/wave_end.h"

int32_t count_colonists() { return 0; }
void check_planet() {}
void check_wave_end() {}
