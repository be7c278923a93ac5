// The siren: short sliding notes on voice 2 while splinters come into view.
#pragma once

void start_siren();
void update_siren();
