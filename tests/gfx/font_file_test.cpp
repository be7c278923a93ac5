// Reading the font file: the format, hex digits that count as 0, each kind of
// bad file, and the loader's messages and exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gfx/data_file_fixtures.h"
#include "gfx/frame_buffer.h"
#include "gfx/text.h"
#include "state/game_state.h"

namespace {

// One byte per pixel. The fill 0xAA is neither black nor white, so a pixel the parser fails to
// write shows up in the comparisons.
std::vector<uint8_t> glyph_bytes() { return std::vector<uint8_t>(kGlyphCount * kGlyphBytes, 0xAA); }

// Row j of code ch is the byte ch + j: every code differs and every bit
// position turns up.
std::string counting_rows(int ch) {
  std::string rows;
  char pair[3];
  for (int j = 0; j < 8; ++j) {
    // Two hex digits and the terminating nul fill pair exactly; the mask keeps the number to two
    // digits. Code 65 gives "4142434445464748".
    std::snprintf(pair, sizeof pair, "%02X", (ch + j) & 0xFF);
    rows += pair;
  }
  return rows;
}

// A glyph takes 64 bytes, 8 for each row, and any non-zero byte counts as lit.
bool pixel_set(const uint8_t* glyphs, int ch, int r, int c) { return glyphs[ch * 64 + r * 8 + c] != 0; }

}  // namespace

TEST(FontFile, RowBytesBecomeWhitePixelsHighBitLeftmost) {
  auto glyphs = glyph_bytes();
  ParseOutcome outcome = parse_font(font_text(counting_rows), glyphs.data());
  ASSERT_FALSE(outcome.error) << outcome.error->what;
  EXPECT_FALSE(outcome.warning);
  for (int ch = 0; ch < 128; ++ch) {
    for (int r = 0; r < 8; ++r) {
      // The file's 96 lines start at code 32. The codes below have no line and must come out
      // black, not keep the 0xAA fill.
      int row = ch < 32 ? 0 : (ch + r) & 0xFF;
      for (int c = 0; c < 8; ++c) {
        // Column c tests bit 7 - c. Row 0 of 'A' is 0x41, so columns 1 and 7 are white.
        uint8_t want = (row & (128 >> c)) ? colour_table[15] : 0;
        ASSERT_EQ(glyphs[ch * 64 + r * 8 + c], want) << ch << "," << r << "," << c;
      }
    }
  }
}

TEST(FontFile, LowerCaseAndOtherNonHexCharactersCountAsZeroWithAWarning) {
  auto lines = split_lines(font_text([](int) { return std::string("FFFFFFFFFFFFFFFF"); }));
  lines['A' - 32] = "  ffFfF0xF  FFFFFF";  // pairs ff, Ff, F0, xF, two spaces, FF, FF, FF
  lines['B' - 32] = "  FFgFFFFFFFFFFFFF";
  auto glyphs = glyph_bytes();
  ParseOutcome outcome = parse_font(joined_lines(lines), glyphs.data());
  ASSERT_FALSE(outcome.error);
  // Each digit counts as 0 on its own, without spoiling its partner: "Ff" gives 0xF0 and "xF"
  // gives 0x0F. The two spaces make one zero row and do not shift the pairs after them.
  const int rows_of_a[8] = {0x00, 0xF0, 0xF0, 0x0F, 0x00, 0xFF, 0xFF, 0xFF};
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      EXPECT_EQ(pixel_set(glyphs.data(), 'A', r, c), (rows_of_a[r] & (128 >> c)) != 0) << r << c;
  EXPECT_FALSE(pixel_set(glyphs.data(), 'B', 1, 0));
  EXPECT_TRUE(pixel_set(glyphs.data(), 'B', 1, 4));
  ASSERT_TRUE(outcome.warning);
  // The two bad lines share one warning, which is placed at the first of them, 65 - 31 = 34.
  // Columns count from 1 and include the two ignored characters, so the first digit is column 3.
  EXPECT_EQ(outcome.warning->line, 'A' - 31);
  EXPECT_EQ(outcome.warning->what,
            "character 'f' at column 3 is not a hex digit 0-9 or A-F; it counts as 0 (2 lines have such characters)");
}

TEST(FontFile, IgnoresTheFirstTwoCharactersAndAnythingPastTheRows) {
  auto lines = split_lines(font_text([](int) { return std::string("0000000000000000"); }));
  // The added F digits at both ends would light pixels if they were read as rows, and the text and
  // carriage return would bring a warning if they were checked.
  for (auto& line : lines) line = "FF" + line.substr(2) + "FFFF and more\r";
  auto glyphs = glyph_bytes();
  ParseOutcome outcome = parse_font(joined_lines(lines), glyphs.data());
  ASSERT_FALSE(outcome.error);
  EXPECT_FALSE(outcome.warning);
  for (uint8_t pixel : glyphs) ASSERT_EQ(pixel, 0);
}

struct BadFont {
  const char* name;
  // Takes its own copy of a good font's lines and returns the whole text of the file to parse, so
  // a case can also add text after the last line.
  std::function<std::string(std::vector<std::string>)> damage;
  int line;
  const char* what;
  // GoogleTest finds this friend by argument-dependent lookup and prints the case's name in place
  // of the raw bytes of the struct.
  friend void PrintTo(const BadFont& bad, std::ostream* out) { *out << bad.name; }
};

class BadFontFile : public testing::TestWithParam<BadFont> {};

TEST_P(BadFontFile, NamesTheLineAndWhatIsWrong) {
  auto lines = split_lines(font_text(counting_rows));
  auto glyphs = glyph_bytes();
  ParseOutcome outcome = parse_font(GetParam().damage(lines), glyphs.data());
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->line, GetParam().line);
  EXPECT_EQ(outcome.error->what, GetParam().what);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFontFile,
    testing::Values(
        BadFont{"Empty", [](auto) { return std::string(); }, 1,
                "the file ends here, but 96 lines are needed (character codes 32 to 127)"},
        BadFont{"OneLineShort",
                [](auto lines) {
                  lines.pop_back();
                  return joined_lines(lines);
                },
                96, "the file ends here, but 96 lines are needed (character codes 32 to 127)"},
        BadFont{"ShortGlyphLine",
                [](auto lines) {
                  lines[10].resize(17);
                  return joined_lines(lines);
                },
                11, "a glyph line needs 18 characters (2 ignored, then 8 pairs of hex digits), this one has 17"},
        BadFont{"EmptyGlyphLine",
                [](auto lines) {
                  lines[0] = "";
                  return joined_lines(lines);
                },
                1, "a glyph line needs 18 characters (2 ignored, then 8 pairs of hex digits), this one has 0"},
        BadFont{"JunkAfterTheFont", [](auto lines) { return joined_lines(lines) + "\r\n\t\nmore glyphs\n"; }, 99,
                "only blank lines may follow the 96 lines the file needs, this one has 'more glyphs'"}),
    [](const auto& info) { return info.param.name; });

TEST(FontLoader, FillsTheGameFontFromTheWorkingDirectory) {
  ScratchDir dir;
  dir.write("charset.txt", font_text(counting_rows));
  InDirectory here(dir.path());
  game = GameState{};
  load_font();
  // Codes 127 and 32 are the last and first lines of the file. 0x7F lights all but the leftmost
  // column; 0x20 lights column 2 alone, as 128 >> 2 is 0x20.
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(pixel_set(game.font_glyphs, 127, 0, c), c != 0) << c;  // 0x7F
    EXPECT_EQ(pixel_set(game.font_glyphs, 32, 0, c), c == 2) << c;   // 0x20
  }
}

TEST(FontLoader, AShortFileIsAnErrorNamingFileAndLineAndNothingIsKept) {
  ScratchDir dir;
  auto lines = split_lines(font_text(counting_rows));
  lines.resize(50);
  dir.write("charset.txt", joined_lines(lines));
  InDirectory here(dir.path());
  DataFileReport report = read_font_file();
  ASSERT_TRUE(report.outcome.error);
  EXPECT_EQ(located(report.path, *report.outcome.error),
            "charset.txt:51: the file ends here, but 96 lines are needed (character codes 32 to 127)");
  // The set-up then takes nothing: the glyphs stay as they were.
  game.font_glyphs[0] = 0x5A;
  load_font();
  // A load that succeeded would have blacked out code 0, so the surviving value shows that not
  // even the 50 good lines were taken.
  EXPECT_EQ(game.font_glyphs[0], 0x5A);
}

// --record checks the files before the run reads them: the warning comes
// once, from the read, and the glyphs with it.
TEST(FontLoader, NonHexCharactersOnlyWarnOnceAtTheReadAndTheGlyphsAreKept) {
  ScratchDir dir;
  auto lines = split_lines(font_text(counting_rows));
  lines[1][5] = 'a';
  dir.write("charset.txt", joined_lines(lines));
  InDirectory here(dir.path());
  DataFileReport check = check_font_file();
  EXPECT_FALSE(check.outcome.error);
  EXPECT_FALSE(check.outcome.warning);
  DataFileReport read = read_font_file();
  EXPECT_FALSE(read.outcome.error);
  ASSERT_TRUE(read.outcome.warning);
  EXPECT_EQ(located(read.path, *read.outcome.warning),
            "charset.txt:2: character 'a' at column 6 is not a hex digit 0-9 or A-F; it counts as 0");
  dir.write("charset.txt", "");  // what was read is what the set-up takes
  game = GameState{};
  load_font();
  // Row 0 of code 127 is 0x7F, so column 1 is lit. The state was reset and the file is now empty,
  // so the pixel can only come from the earlier read.
  EXPECT_TRUE(pixel_set(game.font_glyphs, 127, 0, 1));
}
