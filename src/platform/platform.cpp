#include "platform/platform.h"

namespace {
Platform* current = nullptr;
}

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
