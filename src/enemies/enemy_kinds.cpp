// Placeholder: filled in by the work that brings this room.
#include "enemies/enemy_kinds.h"

void steer_hunters() {}
void update_harriers() {}
void spawn_harrier() {}
void update_minelayers() {}
void spawn_splinter(float, float) {}
void burst_cluster(float, float) {}
void steer_splinters() {}
void watch_splinters() {}
