// The two emergency actions: the hyperspace jump and the smart bomb.
#pragma once

void hyperspace();
void update_hyperspace();
void smart_bomb();
