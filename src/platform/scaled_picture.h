// The game's 8-bit frame written into 8-bit surface memory at a whole-number
// scale: each pixel a square block of its own byte, so the picture stays
// crisp and keeps its palette values. Only the rows that changed need
// writing and showing again.
#pragma once

#include <cstdint>

#include "platform/desktop_fit.h"

constexpr int kPictureWidth = 320;  // bytes a frame row
constexpr int kPictureRows = 240;   // rows of a frame the game shows

// Rows first_row to end_row - 1 of a 320-byte-wide frame into surface memory
// with the given pitch (bytes a row), placed and scaled as `place` says.
void copy_scaled(const uint8_t* frame, int first_row, int end_row, uint8_t* surface, int pitch,
                 const PicturePlace& place);

// The 320 x 240 picture area set to one colour.
void fill_scaled(uint8_t colour, uint8_t* surface, int pitch, const PicturePlace& place);

// A run of frame rows, first_row to end_row - 1.
struct RowSpan {
  int first_row;
  int end_row;
  bool operator==(const RowSpan&) const = default;
};
// At most every other row differs.
constexpr int kMaxRowSpans = kPictureRows / 2;

// The runs of rows 0 to 239 in which `frame` differs from `shown`, top
// first, into `spans`; returns how many there are.
int changed_row_spans(const uint8_t* shown, const uint8_t* frame, RowSpan (&spans)[kMaxRowSpans]);
