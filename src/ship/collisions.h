// Collisions, the ship's destruction, its debris and the loss of a life.
#pragma once

#include "state/f32.h"

void check_collisions();
void ship_death_countdown();  // the last block of update_ship
void explode_ship();
void update_ship_debris();
void lose_ship();

struct ObjectSlot;
// Takes an object out of play with an explosion centred on explode_x, scores
// its points and bursts it if it is a cluster: the same for every way an
// enemy is destroyed by the ship, a laser or the smart bomb.
void destroy_object(ObjectSlot& o, f32 explode_x);
