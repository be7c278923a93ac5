#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "gfx/frame.h"
#include "support/fresh_game.h"

namespace {

using Pixel = std::pair<int, int>;  // column, row

// Every pixel of the 90000-byte buffer that is not 0.
std::set<Pixel> lit_pixels() {
  std::set<Pixel> lit;
  for (int i = 0; i < kFrameBufferSize; ++i) {
    if (game.frame_buffer[i]) lit.insert({i % kScreenWidth, i / kScreenWidth});
  }
  return lit;
}

using Plots = FreshGame;

struct ScannerCase {
  int x, y;
  std::optional<Pixel> dot;
};

TEST_F(Plots, ScannerMapsTheWholeWorldAroundTheCamera) {
  const ScannerCase cases[] = {
      {0, 100, Pixel{140, 20}},                                // the camera: the screen's left edge
      {319, 100, Pixel{171, 20}},                              // the screen's right edge
      {960, 100, Pixel{236, 20}},                              // the last position ahead of the camera
      {961, 100, Pixel{77, 20}},                               // the first one behind it
      {1600, 100, Pixel{140, 20}},                             // the same world position as 0
      {1599, 100, Pixel{140, 20}},                             // -1 / 10 truncates to 0
      {1590, 100, Pixel{139, 20}}, {100, 51, Pixel{150, 10}},  // the playfield's top row
      {100, 231, Pixel{150, 46}},                              // and its bottom object row
      {100, 249, Pixel{150, 49}},                              // the scanner's last row
      {100, 250, std::nullopt},                                // would be the divider row
      {100, -4, Pixel{150, 0}},                                // -4 / 5 truncates to row 0
      {100, -5, std::nullopt},     {-1399, 100, Pixel{1, 20}},
      {-1400, 100, std::nullopt},  // column 0 is never a scanner column
      {3399, 100, Pixel{319, 20}}, {3400, 100, std::nullopt},
  };
  for (const ScannerCase& c : cases) {
    std::memset(game.frame_buffer, 0, sizeof game.frame_buffer);
    plot_scanner(c.x, c.y, 0x1C);
    std::set<Pixel> expected;
    if (c.dot) expected.insert(*c.dot);
    EXPECT_EQ(lit_pixels(), expected) << "x " << c.x << " y " << c.y;
    if (c.dot) {
      EXPECT_EQ(game.frame_buffer[c.dot->second * kScreenWidth + c.dot->first], 0x1C);
    }
  }
}

struct ClipCase {
  int x, y;
  bool plotted;
};

TEST_F(Plots, PlayfieldPixelStaysInsideRows51To237AndColumns1To319) {
  const ClipCase cases[] = {
      {1, 51, true},    {319, 237, true},  {0, 100, false},  {320, 100, false},
      {100, 50, false}, {100, 238, false}, {-1, 100, false}, {100, 239, false},
  };
  for (const ClipCase& c : cases) {
    std::memset(game.frame_buffer, 0, sizeof game.frame_buffer);
    plot_playfield(c.x, c.y, 0xF0);
    std::set<Pixel> expected;
    if (c.plotted) expected.insert({c.x, c.y});
    EXPECT_EQ(lit_pixels(), expected) << "x " << c.x << " y " << c.y;
  }
}

TEST_F(Plots, BlocksStayInsideRows51To237AndColumns1To319) {
  const ClipCase cases[] = {
      {1, 51, true},    {318, 236, true},  {0, 100, false},  {319, 100, false},
      {100, 50, false}, {100, 237, false}, {-1, 100, false}, {100, 300, false},
  };
  for (const ClipCase& c : cases) {
    std::memset(game.frame_buffer, 0, sizeof game.frame_buffer);
    plot_block(c.x, c.y, 0xFF);
    std::set<Pixel> expected;
    if (c.plotted) expected = {{c.x, c.y}, {c.x + 1, c.y}, {c.x, c.y + 1}, {c.x + 1, c.y + 1}};
    EXPECT_EQ(lit_pixels(), expected) << "x " << c.x << " y " << c.y;
  }
}

TEST_F(Plots, PlainPlotHasNoTest) {
  for (Pixel p : std::vector<Pixel>{{0, 0}, {319, 0}, {0, 50}, {319, 239}, {0, 280}}) {
    std::memset(game.frame_buffer, 0, sizeof game.frame_buffer);
    plot(p.first, p.second, 0x03);
    EXPECT_EQ(lit_pixels(), std::set<Pixel>{p});
    EXPECT_EQ(game.frame_buffer[p.second * kScreenWidth + p.first], 0x03);
  }
}

}  // namespace
