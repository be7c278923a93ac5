// How the calendar takes a game of the daily challenge as the clock moves:
// its day's grace, its length against the time its day has been open, and
// the day its sender means it for.
#include <gtest/gtest.h>

#include "app/daily_world.h"
#include "daily_calendar.h"

namespace {

constexpr int64_t kMinuteMs = 60 * 1000;

TEST(DailyCalendar, TakesADaysGameOnlyWhileItCouldHaveBeenPlayedThatDay) {
  const DailyDay day = *parse_day("2027-03-10");
  int64_t now = 0;
  DailyCalendar calendar("a secret for the tests", [&now] { return now; });
  const std::vector<uint8_t> start = calendar.start_state(day);
  const int32_t ten_minutes = 10 * 60 * 60;  // passes
  struct Case {
    const char* what;
    int64_t now;
    int32_t passes;
    std::optional<DailyDay> asked;
    std::optional<DailyDay> taken;  // else refused, when a day is asked or known
    const char* refusal;
  };
  const std::optional<DailyDay> none;
  const DailyDay next{day.number + 1};
  for (const Case& c : std::vector<Case>{
           {"played since the opening", day.opens_ms() + 11 * kMinuteMs, ten_minutes, none, day, ""},
           {"asked for its day", day.opens_ms() + 11 * kMinuteMs, ten_minutes, day, day, ""},
           {"longer than the day has been open", day.opens_ms() + 9 * kMinuteMs, ten_minutes, none, none,
            "a game of 600 s of play, but the daily challenge of 2027-03-10 opened 540 s ago"},
           {"in the hour of grace", next.opens_ms() + 59 * kMinuteMs, ten_minutes, none, day, ""},
           {"after the grace", next.opens_ms() + 61 * kMinuteMs, ten_minutes, none, none,
            "the daily challenge of 2027-03-10 closed at 2027-03-11T00:00:00Z; its games are taken until an hour "
            "after"},
           {"asked for another day", next.opens_ms() + kMinuteMs, ten_minutes, next, none,
            "not a game of the daily challenge of 2027-03-11: its start state is not that day's world (another "
            "seed's, or changed)"},
           {"asked for a day to come", day.opens_ms() + 11 * kMinuteMs, ten_minutes, next, none,
            "the daily challenge of 2027-03-11 has not opened"},
       }) {
    now = c.now;
    DailyEntry entry = calendar.entry_of(start, c.passes, c.asked);
    EXPECT_EQ(entry.day, c.taken) << c.what;
    EXPECT_EQ(entry.refusal, c.refusal) << c.what;
  }
}

TEST(DailyCalendar, KnowsEachRecentDayByItsOwnStartStateAndNoOlderOne) {
  const DailyDay today = *parse_day("2027-03-10");
  const int64_t now = today.opens_ms() + 20 * kMinuteMs;
  DailyCalendar calendar("a secret for the tests", [now] { return now; });
  DailyCalendar other("another secret", [now] { return now; });
  EXPECT_NE(calendar.start_state(today), other.start_state(today));
  EXPECT_NE(calendar.start_state(today), calendar.start_state(DailyDay{today.number - 1}));
  // A day's start state is the fresh start-up's with its seed, whoever makes it.
  EXPECT_EQ(calendar.start_state(today), daily_start_state(calendar.seed(today)));
  EXPECT_EQ(calendar.entry_of(other.start_state(today), 60, std::nullopt).day, std::nullopt);
  EXPECT_EQ(calendar.entry_of(other.start_state(today), 60, std::nullopt).refusal, "");
  // Within the days known: refused as closed; before them: an ordinary game.
  DailyDay known{today.number - kDaysRecognised};
  EXPECT_NE(calendar.entry_of(calendar.start_state(known), 60, std::nullopt).refusal, "");
  DailyDay forgotten{today.number - kDaysRecognised - 1};
  DailyEntry old = calendar.entry_of(calendar.start_state(forgotten), 60, std::nullopt);
  EXPECT_EQ(old.day, std::nullopt);
  EXPECT_EQ(old.refusal, "");
}

}  // namespace
