// Placeholder: filled in by the work that brings this room.
#include "gfx/sprites.h"

void load_sprites(uint8_t*) {}
void draw_sprite(int, int, int) {}
void erase_sprite(int, int, int) {}
void draw_digit(int) {}
