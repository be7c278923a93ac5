// The command lines' one number reader: what parse_number takes, and for
// anything else one message naming the option, the bounds and the value.
#include "parsing/option_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

// The cases take both bounds themselves, 1 and 10, and their neighbours outside, 0 and 11, so a
// bound off by one at either end shows.
TEST(OptionNumber, ReadsAWholeNumberInItsBoundsOrSaysWhatIsWrong) {
  struct Case {
    const char* text;
    int64_t low, high;
    // Empty where the text must be refused.
    std::optional<int64_t> value;
  };
  const Case cases[] = {
      {"7", 1, 10, 7},
      {"1", 1, 10, 1},
      {"10", 1, 10, 10},
      {"0", 1, 10, std::nullopt},
      {"11", 1, 10, std::nullopt},
      {"-1", 0, 10, std::nullopt},
      {"-1", -5, 10, -1},
      {"+3", 0, 10, std::nullopt},
      {" 3", 0, 10, std::nullopt},
      {"3x", 0, 10, std::nullopt},
      {"", 0, 10, std::nullopt},
      {"0x10", 0, 99, std::nullopt},
      {"2147483647", 0, 2147483647, 2147483647},
      {"12345678901", 0, 99999999999, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Fresh for each case, so one refusal's message cannot pass for the next one's.
    std::string error;
    EXPECT_EQ(option_number("--passes", c.text, c.low, c.high, error), c.value);
    if (c.value) {
      EXPECT_EQ(error, "");
    } else {
      // For "11" in 1 to 10 this is: --passes: expected a whole number from 1 to 10, not '11'.
      EXPECT_EQ(error, "--passes: expected a whole number from " + std::to_string(c.low) + " to " +
                           std::to_string(c.high) + ", not '" + c.text + "'");
    }
  }
}
