// Placeholder: filled in by the work that brings this room.
#include "gfx/text.h"

void load_font() {}
void set_text_cursor(int, int) {}
void draw_char(int) {}
void draw_text(const char*) {}
void draw_number(int) {}
void draw_status() {}
