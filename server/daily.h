// The daily challenge's calendar: one world a day (UTC), its seed drawn from
// the server's secret and the date, so that nobody can know a day's seed
// before the day opens and every server on one database gives the same one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A game begun just before midnight may still be sent this long after its
// day has closed.
constexpr int64_t kDailyGraceMs = 3600 * 1000;

struct DailyDay {
  int32_t number = 0;  // days since 1970-01-01

  std::string text() const;  // YYYY-MM-DD
  int64_t opens_ms() const;
  int64_t closes_ms() const;  // the next day's opening
  bool operator==(const DailyDay&) const = default;
};

// The day a moment falls on (UTC).
DailyDay day_at(int64_t ms);
// Exactly YYYY-MM-DD naming a real date from 1970 to 9999; anything else,
// from a path or a file, is none.
std::optional<DailyDay> parse_day(std::string_view text);

// The day's seed: the first four bytes of HMAC-SHA256(secret, "zentharax
// daily " + YYYY-MM-DD), big-endian.
uint32_t daily_seed(std::string_view secret, const DailyDay& day);
// A new secret: 32 random bytes as 64 hexadecimal digits. Throws
// std::runtime_error if the system has no randomness to give.
std::string make_daily_secret();
