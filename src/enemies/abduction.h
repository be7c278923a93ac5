// Abduction and rescue of colonists, rescue awards and the extra ship.
#pragma once

void update_abductors();
void start_award(int kind, float x, float y, int tone);
void update_awards();
