/*
 * Holds each game to a rate with two buckets, lines and bytes, refilled from the time passed
 * whenever they are looked at, not by a timer. wait_for takes a request's cost or tells the wait,
 * give_back undoes a taking, and forget_idle drops full buckets; one mutex guards them all.
 */
#include "live_bounds.h"

#include <algorithm>
#include <cmath>
#include <iterator>

void LiveRates::refill(Buckets& b, Clock::time_point now) const {
  double seconds = std::chrono::duration<double>(now - b.at).count();
  // Callers read the clock before the lock, so now may be earlier than b.at; moving b.at back
  // would count that time twice.
  if (seconds <= 0) return;
  b.lines = std::min(b.lines + seconds * bounds_.lines_per_second, bounds_.lines_per_second * bounds_.burst_seconds);
  b.bytes = std::min(b.bytes + seconds * bounds_.bytes_per_second, bounds_.bytes_per_second * bounds_.burst_seconds);
  b.at = now;
}

std::optional<int> LiveRates::wait_for(int64_t game, int64_t lines, int64_t bytes, Clock::time_point now) {
  double most_lines = bounds_.lines_per_second * bounds_.burst_seconds;
  double most_bytes = bounds_.bytes_per_second * bounds_.burst_seconds;
  std::lock_guard lock(mutex_);
  Buckets& b = games_.try_emplace(game, Buckets{most_lines, most_bytes, now}).first->second;
  refill(b, now);
  // What must be in hand: the request's cost, or a full bucket for one
  // larger than the allowance.
  double need_lines = std::min(static_cast<double>(lines), most_lines);
  double need_bytes = std::min(static_cast<double>(bytes), most_bytes);
  if (b.lines >= need_lines && b.bytes >= need_bytes) {
    // The whole cost goes, not the capped need: at the default bounds 6000 lines pass on a full
    // 5000 and leave -1000, so 250 more wait (250 + 1000) / 250 = 5 seconds.
    b.lines -= static_cast<double>(lines);
    b.bytes -= static_cast<double>(bytes);
    return std::nullopt;
  }
  double wait =
      std::max((need_lines - b.lines) / bounds_.lines_per_second, (need_bytes - b.bytes) / bounds_.bytes_per_second);
  return std::max(1, static_cast<int>(std::ceil(wait)));
}

void LiveRates::give_back(int64_t game, int64_t lines, int64_t bytes) {
  std::lock_guard lock(mutex_);
  auto at = games_.find(game);
  if (at == games_.end()) return;
  // Capped, as a refill since the taking may have filled the bucket already.
  at->second.lines =
      std::min(at->second.lines + static_cast<double>(lines), bounds_.lines_per_second * bounds_.burst_seconds);
  at->second.bytes =
      std::min(at->second.bytes + static_cast<double>(bytes), bounds_.bytes_per_second * bounds_.burst_seconds);
}

void LiveRates::forget_idle(Clock::time_point now) {
  double most_lines = bounds_.lines_per_second * bounds_.burst_seconds;
  double most_bytes = bounds_.bytes_per_second * bounds_.burst_seconds;
  std::lock_guard lock(mutex_);
  for (auto at = games_.begin(); at != games_.end();) {
    refill(at->second, now);
    bool full = at->second.lines >= most_lines && at->second.bytes >= most_bytes;
    at = full ? games_.erase(at) : std::next(at);
  }
}
