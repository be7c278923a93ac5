// Placeholder: filled in by the work that brings this room.
#include "enemies/shots.h"

void clear_enemy_shots() {}
void update_enemy_fire() {}
void fire_enemy_shot(int) {}
