// Placeholder: filled in by the work that brings this room.
#include "world/collisions.h"

void check_collisions() {}
void ship_death_countdown() {}
void explode_ship() {}
void update_ship_debris() {}
void lose_ship() {}
