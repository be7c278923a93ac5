#include "platform/timing.h"

#include "platform/platform.h"

void wait_ms(uint32_t ms) {
  // The deadline test of a busy wait, but sleeping instead of spinning.
  uint32_t deadline = platform().ticks() + ms;
  for (uint32_t now = platform().ticks(); now < deadline; now = platform().ticks()) {
    platform().sleep_us(static_cast<uint64_t>(deadline - now) * 1000);
  }
}

uint32_t ticks_now() { return platform().game_ticks(); }
