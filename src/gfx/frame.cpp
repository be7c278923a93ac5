// Placeholder: filled in by the work that brings this room.
#include "gfx/frame.h"

void draw_frame() {}
void erase_frame() {}
void draw_terrain(uint8_t) {}
void plot_scanner(int, int, uint8_t) {}
void plot_playfield(int, int, uint8_t) {}
void plot_block(int, int, uint8_t) {}
void plot_block_(int, int, uint8_t) {}
void plot(int, int, uint8_t) {}
