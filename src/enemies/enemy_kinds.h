// Hunters, harriers, minelayers, clusters and splinters.
#pragma once

void steer_hunters();
void update_harriers();
void spawn_harrier();
void update_minelayers();
void spawn_splinter(float x, float y);
void burst_cluster(float x, float y);
void steer_splinters();
void watch_splinters();
