// Placeholder: filled in by the work that brings this room.
#include "screens/title_screens.h"

void start_screen() {}
void title_screen() {}
