/*
 * Converts between moments, day numbers and date texts, and derives a day's seed from a secret.
 * Days are plain counts from 1970, so opening and closing times are multiplications. The seed is
 * made from the text form of the date, so changing that form would change every seed.
 */
#include "daily.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr int64_t kDayMs = 86400 * 1000;

bool all_digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Reads "2024" as 2, 20, 202, 2024. It checks nothing itself: parse_day passes only digits, at
// most four, so the int cannot overflow.
int number_of(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

}  // namespace

std::string DailyDay::text() const {
  std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{number}}};
  char out[16];
  std::snprintf(out, sizeof out, "%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()));
  return out;
}

int64_t DailyDay::opens_ms() const { return int64_t{number} * kDayMs; }
int64_t DailyDay::closes_ms() const { return opens_ms() + kDayMs; }

// Division drops the time of day: 86,399,999 ms is still day 0, and 86,400,000 is day 1.
DailyDay day_at(int64_t ms) { return DailyDay{static_cast<int32_t>(ms / kDayMs)}; }

std::optional<DailyDay> parse_day(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  std::string_view y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
  if (!all_digits(y) || !all_digits(m) || !all_digits(d)) return std::nullopt;
  std::chrono::year_month_day date{std::chrono::year{number_of(y)},
                                   std::chrono::month{static_cast<unsigned>(number_of(m))},
                                   std::chrono::day{static_cast<unsigned>(number_of(d))}};
  // ok() turns away dates the calendar lacks, such as 2023-02-29, before the conversion to days.
  if (!date.ok() || date.year() < std::chrono::year{1970}) return std::nullopt;
  return DailyDay{static_cast<int32_t>(std::chrono::sys_days{date}.time_since_epoch().count())};
}

uint32_t daily_seed(std::string_view secret, const DailyDay& day) {
  std::string message = "zentharax daily " + day.text();
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &length) ||
      length < 4) {
    throw std::runtime_error("HMAC-SHA256 failed");
  }
  // Each byte is widened to unsigned first, as a plain byte would become a signed int before the
  // shift by 24. Bytes 12 34 56 78 in hexadecimal give 0x12345678.
  return uint32_t{mac[0]} << 24 | uint32_t{mac[1]} << 16 | uint32_t{mac[2]} << 8 | uint32_t{mac[3]};
}

std::string make_daily_secret() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no randomness for the daily secret");
  static const char* const hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    // High half first, so the byte 0xAF is written "af".
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}
