// Reading the sprite file: the format, each kind of bad file, and the
// loader's message and exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/data_file_fixtures.h"
#include "gfx/frame_buffer.h"
#include "gfx/sprites.h"
#include "state/game_state.h"

namespace {

// The parser gets only a pointer, so the buffer must have room for the whole sheet. It starts as
// 0xAA, so a pixel that is never written fails the tests that expect 0 or 0xFF throughout.
std::vector<uint8_t> sheet_bytes() { return std::vector<uint8_t>(kSpriteCount * kSpriteBytes, 0xAA); }

// Pixel (s, r, c) of a sheet that uses every index in turn.
char every_index(int s, int r, int c) { return static_cast<char>('0' + (s + r + c) % 16); }

}  // namespace

// The characters '0' to '?' have 16 consecutive codes, so a character's distance from '0' is its
// index in the colour table. Sprite 1, row 2, column 12 holds '?', which must be stored as
// colour_table[15].
TEST(SpriteFile, EachPixelCharacterStoresItsColourValue) {
  auto sheet = sheet_bytes();
  ParseOutcome outcome = parse_sprite_sheet(sheet_text(every_index), sheet.data());
  ASSERT_FALSE(outcome.error) << outcome.error->what;
  EXPECT_FALSE(outcome.warning);
  for (int s = 0; s < 40; ++s)
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 16; ++c)
        ASSERT_EQ(sheet[s * 256 + r * 16 + c], colour_table[(s + r + c) % 16]) << s << "," << r << "," << c;
}

TEST(SpriteFile, EightIsAsTransparentAsZero) {
  auto sheet = sheet_bytes();
  // Even columns hold '0' and odd ones '8'; both must overwrite the 0xAA of the buffer with 0.
  ASSERT_FALSE(parse_sprite_sheet(sheet_text([](int, int, int c) { return c % 2 ? '8' : '0'; }), sheet.data()).error);
  for (uint8_t pixel : sheet) ASSERT_EQ(pixel, 0);
}

TEST(SpriteFile, IgnoresTheFirstFourCharactersTheSeparatorAndAnythingPastThePixels) {
  // Lines are indexed from 0 here: the rows of sprite n are at 17n to 17n + 15 and its separator
  // is at 17n + 16. So 16 is the separator of sprite 0, and 17 the first row of sprite 1.
  auto lines = split_lines(sheet_text([](int, int, int) { return '7'; }));
  lines[0] = "????" + lines[0].substr(4) + "?? trailing words";
  lines[16] = "";  // an empty separator
  // Read as pixels, these zeros would store 0 and fail the check for 0xFF. The carriage return
  // comes after the 16th pixel, where a file with CRLF line ends has it.
  lines[17] = "0000" + lines[17].substr(4) + "\r";
  auto sheet = sheet_bytes();
  ASSERT_FALSE(parse_sprite_sheet(joined_lines(lines), sheet.data()).error);
  for (uint8_t pixel : sheet) ASSERT_EQ(pixel, 0xFF);
}

TEST(SpriteFile, LastLineNeedsNoLineEnd) {
  std::string text = sheet_text(every_index);
  text.pop_back();
  auto sheet = sheet_bytes();
  EXPECT_FALSE(parse_sprite_sheet(text, sheet.data()).error);
}

// An editor that strips the trailing blank line leaves the last separator
// out: 679 lines, with or without the last line end.
TEST(SpriteFile, TheLastSeparatorMayBeMissing) {
  auto lines = split_lines(sheet_text(every_index));
  lines.pop_back();
  // joined_lines() ends the last line as well, so the second text, one character shorter, stops
  // right after the last pixel.
  for (const std::string& text : {joined_lines(lines), joined_lines(lines).substr(0, joined_lines(lines).size() - 1)}) {
    auto sheet = sheet_bytes();
    ParseOutcome outcome = parse_sprite_sheet(text, sheet.data());
    ASSERT_FALSE(outcome.error) << outcome.error->what;
    // The very last byte of the sheet, 10239: index 69 % 16 = 5. It shows that the last sprite was
    // stored in full and not just accepted.
    EXPECT_EQ(sheet[39 * 256 + 15 * 16 + 15], colour_table[(39 + 15 + 15) % 16]);
  }
}

TEST(SpriteFile, BlankLinesMayFollowTheSheet) {
  auto sheet = sheet_bytes();
  // Spaces, a tab and a carriage return still make a blank line.
  EXPECT_FALSE(parse_sprite_sheet(sheet_text(every_index) + "\n  \t\r\n\n", sheet.data()).error);
}

// One way to spoil a good sheet, with the error the parser must give for it.
struct BadSheet {
  const char* name;
  // Takes the lines of a good sheet by value, so that a case can cut up its own copy, and returns
  // the whole text to parse.
  std::function<std::string(std::vector<std::string>)> damage;
  // Counted from 1, so it is one more than the index used in damage.
  int line;
  const char* what;
  // Makes a failing case print its name instead of the raw bytes of the struct.
  friend void PrintTo(const BadSheet& bad, std::ostream* out) { *out << bad.name; }
};

class BadSpriteFile : public testing::TestWithParam<BadSheet> {};

TEST_P(BadSpriteFile, NamesTheLineAndWhatIsWrong) {
  auto lines = split_lines(sheet_text(every_index));
  auto sheet = sheet_bytes();
  ParseOutcome outcome = parse_sprite_sheet(GetParam().damage(lines), sheet.data());
  // Stops the test here if there is no error, as the next lines dereference it.
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->line, GetParam().line);
  EXPECT_EQ(outcome.error->what, GetParam().what);
}

// A file that stops early is reported at the first line it lacks: 1 for an empty file, 101 after
// 100 lines. Text after the sheet is reported at its first line that is not blank: the junk case
// adds two blank lines, 681 and 682, so it is 683. Its control bytes are quoted as question marks
// and cut short.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSpriteFile,
    testing::Values(
        BadSheet{"Empty", [](auto) { return std::string(); }, 1,
                 "the file ends here, but 680 lines are needed (40 sprites of 17 lines)"},
        BadSheet{"EndsBeforeTheLastPixelLine",
                 [](auto lines) {
                   lines.resize(679 - 1);
                   return joined_lines(lines);
                 },
                 679, "the file ends here, but 680 lines are needed (40 sprites of 17 lines)"},
        BadSheet{"EndsBeforeAnEarlierSeparator",
                 [](auto lines) {
                   lines.resize(17 * 39 - 1);
                   return joined_lines(lines);
                 },
                 17 * 39, "the file ends here, but 680 lines are needed (40 sprites of 17 lines)"},
        BadSheet{"EndsMidSprite",
                 [](auto lines) {
                   lines.resize(100);
                   return joined_lines(lines);
                 },
                 101, "the file ends here, but 680 lines are needed (40 sprites of 17 lines)"},
        BadSheet{"ShortPixelLine",
                 [](auto lines) {
                   lines[17 * 3 + 5].resize(19);
                   return joined_lines(lines);
                 },
                 17 * 3 + 6, "a pixel line needs 20 characters (4 ignored, then 16 pixels), this one has 19"},
        BadSheet{"EmptyPixelLine",
                 [](auto lines) {
                   // The line is still there, only empty, so the error is about its length and not
                   // about the end of the file.
                   lines[679 - 1] = "";
                   return joined_lines(lines);
                 },
                 679, "a pixel line needs 20 characters (4 ignored, then 16 pixels), this one has 0"},
        BadSheet{"LetterInThePixels",
                 [](auto lines) {
                   // Columns count from 1 and include the four ignored characters: index 11 is
                   // column 12.
                   lines[40][4 + 7] = 'A';
                   return joined_lines(lines);
                 },
                 41, "character 'A' at column 12 is not a pixel character '0' to '?'"},
        BadSheet{"SpaceInThePixels",
                 [](auto lines) {
                   lines[0][19] = ' ';
                   return joined_lines(lines);
                 },
                 1, "character ' ' at column 20 is not a pixel character '0' to '?'"},
        BadSheet{"ByteBelowZero",
                 [](auto lines) {
                   // '/' is the code just before '0', and '@' in the next case the one just after
                   // '?', so the two test both ends of the range.
                   lines[2][4] = '/';
                   return joined_lines(lines);
                 },
                 3, "character '/' at column 5 is not a pixel character '0' to '?'"},
        BadSheet{"ByteAboveQuestionMark",
                 [](auto lines) {
                   lines[2][4] = '@';
                   return joined_lines(lines);
                 },
                 3, "character '@' at column 5 is not a pixel character '0' to '?'"},
        BadSheet{"UnprintableByte",
                 [](auto lines) {
                   // Where char is signed this byte is -23; the message must still show it as two
                   // hex digits.
                   lines[2][4] = '\xE9';
                   return joined_lines(lines);
                 },
                 3, "character \\xE9 at column 5 is not a pixel character '0' to '?'"},
        BadSheet{"NulByte",
                 [](auto lines) {
                   // A zero byte must not end the text or shorten the line: it is a wrong
                   // character at its own column.
                   lines[2][8] = '\0';
                   return joined_lines(lines);
                 },
                 3, "character \\x00 at column 9 is not a pixel character '0' to '?'"},
        BadSheet{"JunkAfterTheSheet",
                 [](auto lines) { return joined_lines(lines) + "\n \n" + std::string(100000, '\x01'); }, 683,
                 "only blank lines may follow the 680 lines the file needs, this one has "
                 "'????????????????????...'"},
        BadSheet{"AFortyFirstSprite", [](auto lines) { return joined_lines(lines) + lines[0] + "\n"; }, 681,
                 "only blank lines may follow the 680 lines the file needs, this one has 'xxxx0123456789:;<=>?'"}),
    [](const auto& info) { return info.param.name; });

TEST(SpriteLoader, TheSheetInTheWorkingDirectoryFillsTheGivenBuffer) {
  ScratchDir dir;
  dir.write("des.txt", sheet_text(every_index));
  // The loader is given no path and looks for the file in the working directory, so the change of
  // directory comes before the call. The object is named so that it lasts to the end of the test.
  InDirectory here(dir.path());
  auto sheet = sheet_bytes();
  load_sprites(sheet.data());
  EXPECT_EQ(sheet[0], colour_table[0]);
  EXPECT_EQ(sheet[39 * 256 + 15 * 16 + 15], colour_table[(39 + 15 + 15) % 16]);
}

TEST(SpriteLoader, AMalformedFileIsAnErrorNamingFileAndLine) {
  ScratchDir dir;
  auto lines = split_lines(sheet_text(every_index));
  lines[17][6] = 'z';
  dir.write("des.txt", joined_lines(lines));
  InDirectory here(dir.path());
  DataFileReport report = read_sprite_file();
  ASSERT_TRUE(report.outcome.error);
  EXPECT_EQ(located(report.path, *report.outcome.error),
            "des.txt:18: character 'z' at column 7 is not a pixel character '0' to '?'");
  // Checking the file must give the same place and words as reading it.
  EXPECT_EQ(located(report.path, *check_sprite_file().outcome.error), located(report.path, *report.outcome.error));
}
