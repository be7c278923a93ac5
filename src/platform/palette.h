// How a frame-buffer byte is shown: the RGB332 layout of SDL 1.2's default
// 8-bit palette, red in bits 7 to 5, green in 4 to 2, blue in 1 and 0.
#pragma once

#include <cstdint>

struct Rgb {
  uint8_t r, g, b;
};

constexpr uint8_t widen3(int c) { return static_cast<uint8_t>((c << 5) | (c << 2) | (c >> 1)); }

constexpr Rgb palette_colour(uint8_t v) {
  return {widen3((v >> 5) & 7), widen3((v >> 2) & 7), static_cast<uint8_t>((v & 3) * 85)};
}
