// The daily challenge as one server keeps it: the days' seeds under the
// database's secret, the clock, and each recent day's start state, made
// once, by which a game sent in is known as that day's.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "daily.h"

// A day's game is known as such this many days after its day opened; an
// older one is an ordinary game. Long after any day's grace.
constexpr int kDaysRecognised = 7;

// What a game sent in is to the daily challenge: a game of a day that takes
// it, a refusal that says why, or neither.
struct DailyEntry {
  std::optional<DailyDay> day;
  std::string refusal;
};

class DailyCalendar {
 public:
  using Clock = std::function<int64_t()>;  // milliseconds since 1970
  DailyCalendar(std::string secret, Clock now);

  int64_t now_ms() const { return now_(); }
  DailyDay today() const { return day_at(now_()); }
  bool has_opened(const DailyDay& day) const { return day.opens_ms() <= now_(); }
  uint32_t seed(const DailyDay& day) const { return daily_seed(secret_, day); }

  // The state every game of the day begins from, as state_bytes writes it.
  std::vector<uint8_t> start_state(const DailyDay& day);
  // A game of this start state and length (in passes), sent now; asked, the
  // day its sender means it for.
  DailyEntry entry_of(const std::vector<uint8_t>& start, int32_t passes, const std::optional<DailyDay>& asked);

 private:
  std::string secret_;
  Clock now_;
  // daily_start_state, made in turn with the server's other in-process runs.
  static std::vector<uint8_t> made_start_state(uint32_t seed);

  std::mutex mutex_;
  std::map<int32_t, std::vector<uint8_t>> states_;  // of recent days, by number
};

// The secret in a file (its first line), or why it cannot be one; the
// secret itself is never in the reason.
std::string read_daily_secret(const std::string& path);
