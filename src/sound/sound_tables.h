// The two sample tables, loaded into the sample area at start-up and at
// each new game, and the calls that play them.
#pragma once

void build_sound_tables();
void play_alert_sample();
void play_bonus_sample();
