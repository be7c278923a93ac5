// Enemy shots and mines.
#pragma once

void clear_enemy_shots();
void update_enemy_fire();
void fire_enemy_shot(int slot);
