// Hunters, harriers, minelayers, clusters and splinters.
#pragma once

#include "state/game_state.h"

// An abductor becomes a hunter: its state, sprite and colour, and a first
// steering decision on the next frame.
void turn_into_hunter(ObjectSlot& abductor);
void steer_hunters();
void update_harriers();
void spawn_harrier();
void update_minelayers();
void spawn_splinter(f32 x, f32 y);
void burst_cluster(f32 x, f32 y);
void steer_splinters();
void watch_splinters();
