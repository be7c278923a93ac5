// Placeholder: filled in by the work that brings this room.
#include "sound/siren.h"

void start_siren() {}
void update_siren() {}
