// Collisions, the ship's destruction, its debris and the loss of a life.
#pragma once

void check_collisions();
void ship_death_countdown();  // the last block of update_ship
void explode_ship();
void update_ship_debris();
void lose_ship();
