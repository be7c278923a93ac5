// The sprite sheet read from "des.txt", and sprite and digit drawing.
#pragma once

#include <cstdint>

void load_sprites(uint8_t* sheet);
void draw_sprite(int sprite, int x, int y);
void erase_sprite(int sprite, int x, int y);
void draw_digit(int d);
