// The one way the game's text files are cut into lines and fields, and their
// numbers read.
#include "parsing/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the reader tells about one line, with the text copied, so that whole results can be
// compared with ==.
struct Line {
  std::string text;
  int number;
  bool cut;
  bool operator==(const Line&) const = default;
};

// number() and cut() speak of the line just handed out, so both are read before next() is called
// again.
std::vector<Line> all_lines(std::string_view text) {
  std::vector<Line> lines;
  LineReader reader(text);
  while (auto line = reader.next()) lines.push_back({std::string(*line), reader.number(), reader.cut()});
  return lines;
}

}  // namespace

TEST(LineReader, HandsOutEachLineWithoutItsEndAndTellsOfALastOneCutShort) {
  EXPECT_EQ(all_lines(""), std::vector<Line>{});
  EXPECT_EQ(all_lines("\n"), (std::vector<Line>{{"", 1, false}}));
  // Only the newline is taken off: a carriage return stays in the text. Empty lines are handed out
  // and counted, but the final newline does not start a fourth line.
  EXPECT_EQ(all_lines("a\n\nb c\r\n"), (std::vector<Line>{{"a", 1, false}, {"", 2, false}, {"b c\r", 3, false}}));
  EXPECT_EQ(all_lines("a\nhalf"), (std::vector<Line>{{"a", 1, false}, {"half", 2, true}}));
}

TEST(SplitFields, ARunOfSpacesIsOneSeparator) {
  using Fields = std::vector<std::string_view>;
  EXPECT_EQ(split_fields(""), Fields{});
  EXPECT_EQ(split_fields("   "), Fields{});
  EXPECT_EQ(split_fields("entry 1 2"), (Fields{"entry", "1", "2"}));
  // Spaces at either end make no empty fields.
  EXPECT_EQ(split_fields("  entry   1 2  "), (Fields{"entry", "1", "2"}));
  EXPECT_EQ(split_fields("a\tb"), (Fields{"a\tb"}));  // only the space separates
}

TEST(ParseNumber, DigitsOnlyWithinTheBoundsASignOnlyWhereNegativesAre) {
  struct Case {
    const char* text;
    int64_t low, high;
    std::optional<int64_t> value;
  };
  // Both bounds are included: 10 passes for 0 to 10. The lower bound decides about the sign, so
  // "-1" is read with a low of -5 but refused with 0, and so is "-0", although its value would
  // fit. Leading zeros count towards the ten digits: 1 written with ten digits is read, with
  // eleven it is not.
  const Case cases[] = {
      {"0", 0, 10, 0},
      {"10", 0, 10, 10},
      {"11", 0, 10, std::nullopt},
      {"4", 5, 10, std::nullopt},
      {"4294967295", 0, UINT32_MAX, 4294967295},
      {"4294967296", 0, UINT32_MAX, std::nullopt},
      {"-2147483648", INT32_MIN, INT32_MAX, INT32_MIN},
      {"-2147483649", INT32_MIN, INT32_MAX, std::nullopt},
      {"-1", -5, 5, -1},
      {"-0", 0, 5, std::nullopt},  // no sign where no negative is allowed
      {"-1", 0, 5, std::nullopt},
      {"-", -5, 5, std::nullopt},
      {"", 0, 5, std::nullopt},
      {"+1", 0, 5, std::nullopt},
      {" 1", 0, 5, std::nullopt},
      {"1 ", 0, 5, std::nullopt},
      {"1x", 0, 5, std::nullopt},
      {"0x1", 0, 5, std::nullopt},
      {"0000000001", 0, 5, 1},
      {"00000000001", 0, 5, std::nullopt},  // more than 10 digits
      {"99999999999999999999", 0, INT64_MAX, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_number(c.text, c.low, c.high), c.value) << "'" << c.text << "'";
}

TEST(Quote, ShowsFortyPrintableCharactersAtMost) {
  EXPECT_EQ(quote(""), "''");
  // The tab and the 0x7F byte each become one '?', so the quoted text keeps its length.
  EXPECT_EQ(quote("a\tb\x7f"), "'a?b?'");
  EXPECT_EQ(quote(std::string(40, 'x')), "'" + std::string(40, 'x') + "'");
  // The dots appear only when something was left out: 40 characters are shown whole, the 41st is
  // replaced by them.
  EXPECT_EQ(quote(std::string(41, 'x')), "'" + std::string(40, 'x') + "...'");
}

TEST(Located, NamesTheLineUnlessTheErrorIsOfTheWholeFile) {
  EXPECT_EQ(located("scores.txt", {3, "not a wave: 'x'"}), "scores.txt:3: not a wave: 'x'");
  EXPECT_EQ(located("des.txt", {0, "cannot be read: a FIFO"}), "des.txt: cannot be read: a FIFO");
}
