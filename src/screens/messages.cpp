// Placeholder: filled in by the work that brings this room.
#include "screens/messages.h"

void toggle_pause() {}
void show_message(const char*, int, int) {}
void update_message() {}
