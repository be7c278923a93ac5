// The two sample tables computed at start-up, and the calls that play them.
#pragma once

void build_sound_tables();
void play_alert_sample();
void play_bonus_sample();
