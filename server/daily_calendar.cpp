/*
 * Matches a submitted game to a daily challenge by comparing its start state with the states made
 * from recent days' seeds. entry_of finds the day, then checks closing time and length of play.
 * States are cached under mutex_, while making one takes the lock shared by in-process games.
 */
#include "daily_calendar.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "app/daily_world.h"
#include "in_process_game.h"
#include "storage.h"

DailyCalendar::DailyCalendar(std::string secret, Clock now) : secret_(std::move(secret)), now_(std::move(now)) {}

std::vector<uint8_t> DailyCalendar::start_state(const DailyDay& day) {
  {
    std::lock_guard lock(mutex_);
    if (auto at = states_.find(day.number); at != states_.end()) return at->second;
  }
  // Made with mutex_ released, so cached days can still be served meanwhile. Two threads may both
  // make the same day; the later one simply stores over the earlier.
  std::vector<uint8_t> made = made_start_state(seed(day));
  std::lock_guard lock(mutex_);
  // The days no game is known by any more go.
  states_.erase(states_.begin(), states_.lower_bound(today().number - kDaysRecognised));
  // Stored after the clearing, so even a day older than those kept stays until the next state is
  // made.
  states_[day.number] = made;
  return made;
}

DailyEntry DailyCalendar::entry_of(const std::vector<uint8_t>& start, int32_t passes,
                                   const std::optional<DailyDay>& asked) {
  DailyDay now_day = today();
  std::optional<DailyDay> day;
  if (asked) {
    // Tested before start_state, so no state is made here for a day yet to open.
    if (!has_opened(*asked)) return {std::nullopt, "the daily challenge of " + asked->text() + " has not opened"};
    if (start_state(*asked) == start) day = asked;
  } else {
    // Tries today and the seven days before it, newest first, stopping at a match.
    for (int back = 0; back <= kDaysRecognised && !day; ++back) {
      DailyDay d{now_day.number - back};
      if (start_state(d) == start) day = d;
    }
  }
  if (!day) {
    // Matching no day and claiming none, it is an ordinary game: neither day nor refusal.
    if (!asked) return {};
    return {std::nullopt, "not a game of the daily challenge of " + asked->text() +
                              ": its start state is not that day's world (another seed's, or changed)"};
  }
  int64_t now = now_ms();
  // A game arriving exactly an hour after closing is still taken.
  if (now > day->closes_ms() + kDailyGraceMs) {
    return {std::nullopt, "the daily challenge of " + day->text() + " closed at " + utc_date(day->closes_ms()) +
                              "; its games are taken until an hour after"};
  }
  // At 60 passes a second, 36,000 passes are 600 s of play, refused if the day opened only 500 s
  // ago.
  double played = passes / 60.0;
  double since_opened = static_cast<double>(now - day->opens_ms()) / 1000.0;
  if (played > since_opened) {
    char why[160];
    std::snprintf(why, sizeof why, "a game of %.0f s of play, but the daily challenge of %s opened %.0f s ago", played,
                  day->text().c_str(), since_opened);
    return {std::nullopt, why};
  }
  return {day, ""};
}

std::vector<uint8_t> DailyCalendar::made_start_state(uint32_t seed) {
  std::lock_guard lock(in_process_game_mutex());
  std::vector<uint8_t> bytes = daily_start_state(seed);
  if (bytes.empty()) throw std::runtime_error("the day's start state could not be made (the game's data files?)");
  return bytes;
}

std::string read_daily_secret(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string secret;
  if (!in || !std::getline(in, secret)) throw std::runtime_error(path + ": the daily secret cannot be read");
  while (!secret.empty() && (secret.back() == '\r' || secret.back() == ' ')) secret.pop_back();
  // Counted after trailing spaces and carriage returns are stripped, so padding does not help a
  // short secret.
  if (secret.size() < 16) throw std::runtime_error(path + ": a daily secret of at least 16 characters is needed");
  return secret;
}
