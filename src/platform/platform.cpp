/*
 * Keeps the pointer to the platform in use and paces callers by sleeping on its clock.
 */
#include "platform/platform.h"

namespace {
Platform* current = nullptr;
}

// Needs set_platform first: the pointer starts null.
Platform& platform() { return *current; }

void set_platform(Platform* p) { current = p; }

void Platform::pace(uint64_t min_period_us) {
  uint64_t now = now_us();
  uint64_t earliest = last_pace_us_ + min_period_us;
  if (now < earliest) {
    sleep_us(earliest - now);
    now = earliest;
  }
  last_pace_us_ = now;
}

void Platform::wait_for_display_tick() {
  uint64_t now = now_us();
  next_tick_us_ += kDisplayPeriodUs;
  // A tick due at 100000 and reached at 110000 sleeps nothing and leaves the next at 116667.
  if (next_tick_us_ + kDisplayPeriodUs < now) next_tick_us_ = now;
  if (next_tick_us_ > now) sleep_us(next_tick_us_ - now);
}
