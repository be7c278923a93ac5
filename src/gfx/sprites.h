// The sprite sheet read from "des.txt", and sprite and digit drawing.
#pragma once

#include <cstdint>
#include <string_view>

#include "gfx/data_files.h"

// Fills the 40 x 256-byte sheet from the text of "des.txt": 40 sprites of
// 16 pixel lines and one separator line each. A pixel line's characters 4 to
// 19 are colour_table indices written '0' to '?'; only blank lines may
// follow. Pure: no output, no exit.
ParseOutcome parse_sprite_sheet(std::string_view text, uint8_t* sheet);

// Reads and checks "des.txt" and keeps the sheet for load_sprites, so that
// the program can stop on a bad file before anything has started.
DataFileReport read_sprite_file();
// Reads and checks it as read_sprite_file does, keeping nothing.
DataFileReport check_sprite_file();
// Puts the sheet read_sprite_file kept into sheet, once; without one, reads
// the file now (see KeptDataFile::take).
void load_sprites(uint8_t* sheet);
void draw_sprite(int sprite, int x, int y);
void erase_sprite(int sprite, int x, int y);
void draw_digit(int d);
