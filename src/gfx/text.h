// The 8 x 8 font read from "charset.txt", text in character cells, and the
// status line.
#pragma once

#include <cstdint>
#include <string_view>

#include "gfx/data_files.h"
#include "gfx/frame_buffer.h"
#include "state/game_state.h"

// Fills the 128 x 64-byte glyph table from the text of "charset.txt": 96
// lines for the codes 32 to 127, characters 2 to 17 of each being eight
// hexadecimal row bytes; only blank lines may follow. Codes 0 to 31 stay
// blank. Pure: no output, no exit.
// A character that is not '0'-'9' or 'A'-'F' counts as 0; the first one is
// reported as a warning.
ParseOutcome parse_font(std::string_view text, uint8_t* glyphs);

// Reads and checks "charset.txt" and keeps the glyphs for load_font, so
// that the program can stop on a bad file before anything has started.
DataFileReport read_font_file();
// Reads and checks it as read_font_file does, keeping nothing and leaving
// out the warning (read_font_file gives it).
DataFileReport check_font_file();
// Puts the glyphs read_font_file kept into game.font_glyphs, once; without
// them, reads the file now (see KeptDataFile::take).
void load_font();
void set_text_cursor(int col, int row);
// The byte at column c, row r (0 to 7) of the cursor's cell, or nullptr
// outside the frame buffer (frame_byte). Inline: every pixel of a
// character asks for one.
inline uint8_t* text_cell_byte(int c, int r) {
  return frame_byte(8 * int64_t{game.text_col} + c, 8 * int64_t{game.text_row} + r);
}
// Moves the text cursor one cell right, as every drawn cell does.
void advance_text_cursor();
void draw_char(int ch);
void draw_text(const char* text);
void draw_number(int n);
void draw_status();
