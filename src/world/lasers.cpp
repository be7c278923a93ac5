// Placeholder: filled in by the work that brings this room.
#include "world/lasers.h"

void clear_lasers() {}
void fire_laser() {}
void update_lasers() {}
void draw_lasers(uint8_t) {}
