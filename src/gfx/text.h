// The 8 x 8 font read from "charset.txt", text in character cells, and the
// status line.
#pragma once

void load_font();
void set_text_cursor(int col, int row);
void draw_char(int ch);
void draw_text(const char* text);
void draw_number(int n);
void draw_status();
