// Placeholder: filled in by the work that brings this room.
#include "sound/sound_tables.h"

void build_sound_tables() {}
void play_alert_sample() {}
void play_bonus_sample() {}
