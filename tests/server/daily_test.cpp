// The daily challenge's calendar and seeds.
#include "daily.h"

#include <gtest/gtest.h>

#include <set>

TEST(Daily, ADayIsReadOnlyAsARealDateWrittenInFull) {
  struct Case {
    const char* text;
    bool valid;
  };
  // Among the refusals are days their month does not have, and 1900-02-29, since a century is a
  // leap year only when 400 divides it, as it does 2000. The rest are dates before 1970 and dates
  // not written in exactly ten plain characters.
  const Case cases[] = {
      {"2027-01-04", true},  {"1970-01-01", true},   {"2028-02-29", true},  {"2000-02-29", true},
      {"9999-12-31", true},  {"2027-02-29", false},  {"1900-02-29", false}, {"2027-13-01", false},
      {"2027-00-10", false}, {"2027-01-00", false},  {"2027-04-31", false}, {"1969-12-31", false},
      {"2027-1-04", false},  {"2027-01-04x", false}, {"", false},           {"2027/01/04", false},
      {"+027-01-04", false}, {"2027-01-0a", false},  {"../../etc", false},  {"２０２７-01-04", false},
  };
  for (const Case& c : cases) {
    auto day = parse_day(c.text);
    EXPECT_EQ(day.has_value(), c.valid) << c.text;
    if (day) {
      // Text to day and back must give the same text, so a date read as some other day is caught
      // too.
      EXPECT_EQ(day->text(), c.text);
    }
  }
}

TEST(Daily, ADayOpensAtMidnightUtcAndClosesAtTheNext) {
  auto day = parse_day("2027-01-04");
  ASSERT_TRUE(day);
  // 20822 days after 1970-01-01, times 86,400,000 ms.
  EXPECT_EQ(day->opens_ms(), 1799020800000);  // date -ud 2027-01-04 +%s
  EXPECT_EQ(day->closes_ms() - day->opens_ms(), 86400000);
  EXPECT_EQ(day_at(day->opens_ms()), *day);
  // A day holds its opening millisecond but not its closing one, which is already the next day's
  // first, so each moment has exactly one day.
  EXPECT_EQ(day_at(day->closes_ms() - 1), *day);
  EXPECT_EQ(day_at(day->closes_ms()).text(), "2027-01-05");
  EXPECT_EQ(day_at(day->opens_ms() - 1).text(), "2027-01-03");
  EXPECT_EQ(day_at(0).text(), "1970-01-01");
}

TEST(Daily, TheSeedIsTheHmacOfTheDateUnderTheSecret) {
  // Computed with Python's hmac module: every server and worker on one
  // database must derive the same seed, whatever it is built with.
  struct Case {
    const char* secret;
    const char* day;
    uint32_t seed;
  };
  // Against the first case, the second changes the date alone and the third the secret alone; both
  // must matter.
  const Case cases[] = {
      {"key", "2027-01-04", 3161670032u},
      {"key", "2027-01-05", 1992208140u},
      {"other", "2027-01-04", 3735290130u},
  };
  for (const Case& c : cases) EXPECT_EQ(daily_seed(c.secret, *parse_day(c.day)), c.seed) << c.secret << " " << c.day;
}

TEST(Daily, EachNewSecretIsItsOwn) {
  std::set<std::string> secrets;
  for (int i = 0; i < 4; ++i) {
    std::string secret = make_daily_secret();
    // 64 hex digits, that is 32 bytes.
    EXPECT_EQ(secret.size(), 64u);
    EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos) << secret;
    secrets.insert(secret);
  }
  // The set drops repeats, so four entries mean four different secrets.
  EXPECT_EQ(secrets.size(), 4u);
}
