// The draw and erase passes that compose each frame, the terrain line, the
// scanner and the pixel plots.
#pragma once

#include <cstdint>

void draw_frame();
void erase_frame();
void draw_terrain(uint8_t colour);
void draw_lasers(uint8_t colour);
void plot_scanner(int x, int y, uint8_t colour);
void plot_playfield(int x, int y, uint8_t colour);
void plot_block(int x, int y, uint8_t colour);
void plot(int x, int y, uint8_t colour);
