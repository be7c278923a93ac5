/*
 * Scales a frame one row at a time: the row is widened into the first surface row of its block,
 * which is then copied down to the others. Filling does the same with one colour. Comparing two
 * frames gives runs of rows in the form copy_scaled takes.
 */
#include "platform/scaled_picture.h"

#include <cstddef>
#include <cstring>

namespace {

uint8_t* block_row(uint8_t* surface, int pitch, const PicturePlace& place, int y) {
  // With top 8, scale 3 and y 10, the block starts at surface row 38.
  return surface + static_cast<std::ptrdiff_t>(place.top + y * place.scale) * pitch + place.left;
}

// A frame row widened K times into `out`; the common scales get a loop the
// compiler unrolls.
template <int K>
void widen_row(const uint8_t* row, uint8_t* out) {
  for (int x = 0; x < kPictureWidth; ++x) {
    for (int i = 0; i < K; ++i) out[x * K + i] = row[x];
  }
}

void widen_row(const uint8_t* row, uint8_t* out, int k) {
  switch (k) {
    case 1:
      std::memcpy(out, row, kPictureWidth);
      return;
    case 2:
      return widen_row<2>(row, out);
    case 3:
      return widen_row<3>(row, out);
    case 4:
      return widen_row<4>(row, out);
    default:
      for (int x = 0; x < kPictureWidth; ++x) std::memset(out + x * k, row[x], static_cast<size_t>(k));
  }
}

// The block's first row copied to the other rows of the block.
void repeat_row(uint8_t* first, int pitch, int k) {
  // Row 0 is the source, so at scale 1 nothing is copied.
  for (int j = 1; j < k; ++j) {
    // Only the picture's width is copied, so surface bytes beside it stay as they were.
    std::memcpy(first + static_cast<std::ptrdiff_t>(j) * pitch, first,
                static_cast<size_t>(kPictureWidth) * static_cast<size_t>(k));
  }
}

}  // namespace

void copy_scaled(const uint8_t* frame, int first_row, int end_row, uint8_t* surface, int pitch,
                 const PicturePlace& place) {
  for (int y = first_row; y < end_row; ++y) {
    uint8_t* first = block_row(surface, pitch, place, y);
    widen_row(frame + y * kPictureWidth, first, place.scale);
    repeat_row(first, pitch, place.scale);
  }
}

void fill_scaled(uint8_t colour, uint8_t* surface, int pitch, const PicturePlace& place) {
  for (int y = 0; y < kPictureRows; ++y) {
    uint8_t* first = block_row(surface, pitch, place, y);
    std::memset(first, colour, static_cast<size_t>(kPictureWidth) * static_cast<size_t>(place.scale));
    repeat_row(first, pitch, place.scale);
  }
}

int changed_row_spans(const uint8_t* shown, const uint8_t* frame, RowSpan (&spans)[kMaxRowSpans]) {
  int count = 0;
  for (int y = 0; y < kPictureRows; ++y) {
    if (std::memcmp(shown + y * kPictureWidth, frame + y * kPictureWidth, kPictureWidth) == 0) continue;
    // Rows 3, 4 and 6 differing give {3, 5} and {6, 7}. A new span needs an equal row before it,
    // so 240 rows make at most 120.
    if (count > 0 && spans[count - 1].end_row == y) {
      spans[count - 1].end_row = y + 1;
    } else {
      spans[count++] = {y, y + 1};
    }
  }
  return count;
}
