// Placeholder: filled in by the work that brings this room.
#include "enemies/abduction.h"

void update_abductors() {}
void start_award(int, float, float, int) {}
void update_awards() {}
