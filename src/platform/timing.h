// Millisecond waits and readings on the platform's clock.
#pragma once

#include <cstdint>

void wait_ms(uint32_t ms);
uint32_t ticks_now();
