// Placeholder: filled in by the work that brings this room.
#include "world/hyperspace.h"

void hyperspace() {}
void update_hyperspace() {}
void smart_bomb() {}
