// The frame written into surface memory by whole-number blocks: every
// surface byte inside the picture is its frame pixel's, every byte outside
// it untouched, on surfaces wider than the picture; and the rows that
// changed since the frame shown, in runs.
#include "platform/scaled_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint8_t kUntouched = 0xA5;

// A frame whose every pixel tells its place apart from its neighbours'.
std::vector<uint8_t> numbered_frame() {
  std::vector<uint8_t> frame(320 * 240);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) frame[y * 320 + x] = static_cast<uint8_t>(x * 7 + y * 13);
  }
  return frame;
}

struct Surface {
  int pitch, rows;
  std::vector<uint8_t> bytes;
  Surface(int pitch, int rows) : pitch(pitch), rows(rows), bytes(static_cast<size_t>(pitch) * rows, kUntouched) {}
  uint8_t at(int x, int y) const { return bytes[static_cast<size_t>(y) * pitch + x]; }
};

// Each surface byte against what it must hold: the frame pixel (or the
// colour) whose block covers it, or untouched.
template <typename Expected>
void expect_surface(const Surface& s, const PicturePlace& p, Expected expected) {
  int wrong = 0;
  for (int y = 0; y < s.rows; ++y) {
    for (int x = 0; x < s.pitch; ++x) {
      int fx = x - p.left, fy = y - p.top;
      bool inside = fx >= 0 && fy >= 0 && fx < 320 * p.scale && fy < 240 * p.scale;
      uint8_t want = inside ? expected(fx / p.scale, fy / p.scale) : kUntouched;
      if (s.at(x, y) != want && ++wrong <= 5) {
        ADD_FAILURE() << "byte (" << x << ", " << y << "): " << int(s.at(x, y)) << ", expected " << int(want);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

const PicturePlace kPlaces[] = {
    {320, 240, 1, 0, 0},       // unscaled
    {960, 720, 3, 0, 0},       // the start-up window on 1920 x 1080
    {960, 768, 3, 0, 0},       // F3's window: rows below the picture untouched
    {1920, 1080, 4, 320, 28},  // full screen 320 x 256 on 1920 x 1080
    {1366, 768, 3, 203, 24},   // full screen 320 x 240, an odd left edge
    {644, 482, 2, 1, 1},
};

TEST(ScaledPicture, CopyWritesEachPixelAsAWholeBlock) {
  const std::vector<uint8_t> frame = numbered_frame();
  for (const PicturePlace& p : kPlaces) {
    SCOPED_TRACE(testing::Message() << "scale " << p.scale << " at " << p.left << "," << p.top);
    // A pitch beyond the surface's width, as SDL may give.
    Surface s(p.surface_width + 12, p.surface_height);
    copy_scaled(frame.data(), 0, 240, s.bytes.data(), s.pitch, p);
    expect_surface(s, p, [&](int x, int y) { return frame[y * 320 + x]; });
  }
}

TEST(ScaledPicture, CopyOfSomeRowsLeavesTheOthers) {
  const std::vector<uint8_t> frame = numbered_frame();
  for (const PicturePlace& p : kPlaces) {
    SCOPED_TRACE(testing::Message() << "scale " << p.scale << " at " << p.left << "," << p.top);
    Surface s(p.surface_width, p.surface_height);
    copy_scaled(frame.data(), 0, 1, s.bytes.data(), s.pitch, p);
    copy_scaled(frame.data(), 100, 103, s.bytes.data(), s.pitch, p);
    copy_scaled(frame.data(), 239, 240, s.bytes.data(), s.pitch, p);
    copy_scaled(frame.data(), 50, 50, s.bytes.data(), s.pitch, p);  // none
    for (int y = 0; y < s.rows; ++y) {
      for (int x = 0; x < s.pitch; ++x) {
        int fx = (x - p.left) / p.scale, fy = (y - p.top) / p.scale;
        bool in_picture = x >= p.left && y >= p.top && fx < 320 && fy < 240;
        bool copied = in_picture && (fy == 0 || (fy >= 100 && fy < 103) || fy == 239);
        uint8_t want = copied ? frame[fy * 320 + fx] : kUntouched;
        ASSERT_EQ(s.at(x, y), want) << "byte (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(ScaledPicture, ChangedRowsComeInRunsTopFirst) {
  const std::vector<uint8_t> shown = numbered_frame();
  const struct {
    const char* what;
    std::vector<int> rows_changed;
    std::vector<RowSpan> spans;
  } cases[] = {
      {"nothing", {}, {}},
      {"the top row", {0}, {{0, 1}}},
      {"the bottom row", {239}, {{239, 240}}},
      {"a run and a lone row", {10, 11, 12, 50}, {{10, 13}, {50, 51}}},
      {"rows one apart stay apart", {4, 6}, {{4, 5}, {6, 7}}},
  };
  RowSpan spans[kMaxRowSpans];
  for (const auto& c : cases) {
    std::vector<uint8_t> frame = shown;
    // One byte of the row, the last: a whole row is compared.
    for (int y : c.rows_changed) frame[y * 320 + 319] ^= 1;
    int n = changed_row_spans(shown.data(), frame.data(), spans);
    EXPECT_EQ(std::vector<RowSpan>(spans, spans + n), c.spans) << c.what;
  }
  // Every other row: the most spans there can be.
  std::vector<uint8_t> frame = shown;
  for (int y = 0; y < 240; y += 2) frame[y * 320] ^= 0x80;
  EXPECT_EQ(changed_row_spans(shown.data(), frame.data(), spans), kMaxRowSpans);
  EXPECT_EQ(spans[kMaxRowSpans - 1], (RowSpan{238, 239}));
  // Every row: one span.
  for (uint8_t& b : frame) b = static_cast<uint8_t>(~b);
  ASSERT_EQ(changed_row_spans(shown.data(), frame.data(), spans), 1);
  EXPECT_EQ(spans[0], (RowSpan{0, 240}));
}

TEST(ScaledPicture, FillSetsThePictureAreaOnly) {
  for (const PicturePlace& p : kPlaces) {
    SCOPED_TRACE(testing::Message() << "scale " << p.scale << " at " << p.left << "," << p.top);
    Surface s(p.surface_width + 4, p.surface_height);
    fill_scaled(0x3F, s.bytes.data(), s.pitch, p);
    expect_surface(s, p, [](int, int) { return uint8_t{0x3F}; });
  }
}

}  // namespace
