// The data files we ship: they load cleanly, and the art keeps the promises
// the game relies on (blank sprite 0, figures within their drawn rows, each
// kind in its own colour and silhouette, white digits, a full font).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gfx/data_file_fixtures.h"
#include "gfx/data_files.h"
#include "gfx/sprites.h"
#include "gfx/text.h"
#include "platform/executable_dir.h"
#include "state/game_state.h"

namespace {

// Parses the shipped sprite sheet and font from the source tree before each fixture test, then
// checks the decoded bytes. ShippedArt holds both tables, so each of its tests works on its own
// copy. Sprites are examined as single pixels, as counts of non-zero pixels in a row range and as
// masks without colour, while kKinds says which sprites belong together. The last test compares
// raw file texts instead.
const std::vector<std::string> kShippedData{ZX_SOURCE_DIR "/data"};

class ShippedArt : public testing::Test {
 protected:
  // A failed ASSERT here keeps gtest from running the test body, so no test judges a half-filled
  // table. An unreadable file is a non-fatal failure, and parsing still goes ahead.
  void SetUp() override {
    ParseOutcome sprites = parse_sprite_sheet(read_or_fail("des.txt", kShippedData).text, sheet.data());
    ASSERT_FALSE(sprites.error) << sprites.error->line << ": " << sprites.error->what;
    EXPECT_FALSE(sprites.warning);
    ParseOutcome font = parse_font(read_or_fail("charset.txt", kShippedData).text, glyphs.data());
    ASSERT_FALSE(font.error) << font.error->line << ": " << font.error->what;
    EXPECT_FALSE(font.warning) << font.warning->line << ": " << font.warning->what;
  }
  // A sprite is 16 rows of 16 bytes, one per pixel: sprite 2, row 1, column 3 is at 2 * 256 + 16 +
  // 3 = 531.
  uint8_t pixel(int s, int r, int c) const { return sheet[s * 256 + r * 16 + c]; }
  // Row `to` is left out, so the range 0 to 0 counts nothing; the row test relies on this when top
  // is 0.
  int opaque_in_rows(int s, int from, int to) const {
    int n = 0;
    for (int r = from; r < to; ++r)
      for (int c = 0; c < 16; ++c) n += pixel(s, r, c) != 0;
    return n;
  }
  std::vector<bool> silhouette(int s) const {
    std::vector<bool> mask;
    mask.reserve(256);
    for (int i = 0; i < 256; ++i) mask.push_back(sheet[s * 256 + i] != 0);
    return mask;
  }

  std::array<uint8_t, kSpriteCount * kSpriteBytes> sheet{};
  std::array<uint8_t, kGlyphCount * kGlyphBytes> glyphs{};
};

// Each kind owns three consecutive sprites from first_sprite; colour 0 means its main colour is
// not checked.
struct Kind {
  const char* name;
  int first_sprite;
  uint8_t colour;
};

const Kind kKinds[] = {{"ship right", 2, 0xFF}, {"ship left", 5, 0xFF}, {"abductor", 8, 0x1C},  {"hunter", 11, 0xF3},
                       {"minelayer", 14, 0xE0}, {"cluster", 17, 0xFF},  {"splinter", 20, 0xE0}, {"harrier", 23, 0xFC},
                       {"colonist", 26, 0x3F},  {"award 250", 29, 0},   {"award 500", 32, 0}};

}  // namespace

TEST_F(ShippedArt, SpriteZeroIsBlank) { EXPECT_EQ(opaque_in_rows(0, 0, 16), 0); }

TEST_F(ShippedArt, FiguresStayInTheRowsTheGameDraws) {
  for (int s = 2; s <= 34; ++s) {
    bool short_sprite = s >= 20 && s <= 25;
    int top = short_sprite ? 1 : 0, bottom = short_sprite ? 6 : 8;
    EXPECT_GT(opaque_in_rows(s, top, bottom), 0) << "sprite " << s;
    EXPECT_EQ(opaque_in_rows(s, 0, top) + opaque_in_rows(s, bottom, 16), 0) << "sprite " << s;
  }
}

TEST_F(ShippedArt, EachKindIsMostlyItsOwnColourAndAnimates) {
  for (const Kind& kind : kKinds) {
    for (int frame = 0; frame < 3; ++frame) {
      std::map<uint8_t, int> count;
      for (int i = 0; i < 256; ++i) count[sheet[(kind.first_sprite + frame) * 256 + i]] += 1;
      // Figures fill eight rows at most, so at least half of each cell is 0 and would win the
      // count.
      count.erase(0);
      // The commonest colour need not cover half the figure; on a tie max_element keeps the first,
      // which is the lower value in the ordered map.
      auto main = std::max_element(count.begin(), count.end(), [](auto a, auto b) { return a.second < b.second; });
      if (kind.colour != 0) {
        EXPECT_EQ(main->first, kind.colour) << kind.name << " frame " << frame;
      }
    }
    // Byte strings as std::string: GCC 12 warns, wrongly, of the set's
    // comparisons of byte vectors in an optimized build.
    std::set<std::string> frames;
    for (int frame = 0; frame < 3; ++frame) {
      const uint8_t* begin = sheet.data() + (kind.first_sprite + frame) * 256;
      frames.insert(std::string(begin, begin + 256));
    }
    EXPECT_EQ(frames.size(), 3u) << kind.name << " has frames alike";
  }
}

TEST_F(ShippedArt, NoTwoKindsShareASilhouette) {
  std::map<std::vector<bool>, const char*> seen;  // outline -> kind
  for (const Kind& kind : kKinds) {
    for (int frame = 0; frame < 3; ++frame) {
      auto [at, fresh] = seen.emplace(silhouette(kind.first_sprite + frame), kind.name);
      // Frames of one kind may share an outline. Comparing name pointers is enough, because frames
      // of a kind take theirs from the same kKinds entry.
      EXPECT_TRUE(fresh || at->second == kind.name)
          << kind.name << " frame " << frame << " has the outline of a " << at->second;
    }
  }
}

TEST_F(ShippedArt, StatusDigitsAreWhiteDistinctAndInTheirQuadrants) {
  std::set<std::string> digits;  // as the frames above
  for (int d = 0; d < 12; ++d) {
    // Each sprite holds four 8 x 8 cells, left to right, then down: digit 7 is in sprite 35 + 1 =
    // 36 at row 8, column 8. Values 10 and 11 reach the lower half of sprite 37.
    int s = 35 + d / 4, r0 = 8 * ((d / 2) % 2), c0 = 8 * (d % 2);
    std::vector<uint8_t> quadrant;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) quadrant.push_back(pixel(s, r0 + r, c0 + c));
    int lit = 0;
    for (uint8_t p : quadrant) {
      EXPECT_TRUE(p == 0 || p == 0xFF) << "digit " << d;
      lit += p != 0;
    }
    if (d <= 9) {
      EXPECT_GT(lit, 8) << "digit " << d;
      digits.insert(std::string(quadrant.begin(), quadrant.end()));
    } else {
      EXPECT_EQ(lit, 0) << "the quadrant after digit 9";
    }
  }
  EXPECT_EQ(digits.size(), 10u);
}

TEST_F(ShippedArt, FontHasADistinctGlyphForEveryPrintableCode) {
  std::set<std::string> seen;  // as the frames above
  for (int ch = 0; ch < 128; ++ch) {
    std::vector<uint8_t> glyph(glyphs.begin() + ch * 64, glyphs.begin() + ch * 64 + 64);
    int lit = 0;
    for (uint8_t p : glyph) lit += p != 0;
    if (ch <= 32) {
      EXPECT_EQ(lit, 0) << "code " << ch;
    } else {
      EXPECT_GT(lit, 0) << "code " << ch;
      EXPECT_TRUE(seen.insert(std::string(glyph.begin(), glyph.end())).second)
          << "code " << ch << " looks like another";
    }
  }
}

// A failed read is reported by read_or_fail itself, so two missing files cannot pass as equal.
TEST(ShippedFiles, TheCopiesBesideTheTestsMatchTheSources) {
  for (const char* name : {"des.txt", "charset.txt"}) {
    std::string beside = read_or_fail(name, {executable_dir()}).text;
    EXPECT_EQ(beside, read_or_fail(name, kShippedData).text) << name;
  }
}
