// The pause and the centred end-of-wave message.
#pragma once

void toggle_pause();
void show_message(const char* text, int kind, int frames);
void update_message();
