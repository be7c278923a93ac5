// Abduction and rescue of colonists, rescue awards and the extra ship.
#pragma once

#include "state/f32.h"

void update_abductors();
void start_award(int kind, f32 x, f32 y, int tone);
void update_awards();
