// Fingerprints of a run: the whole game state, the frame buffer's visible
// rows and, in the simulator, every sound sample made. Each is FNV-1a over
// bytes whose order and width are fixed here (integers and float bit
// patterns little-endian, field by field), never over the state's own memory,
// so the figure depends on the game alone: not on byte order or padding.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "state/game_state.h"

constexpr uint64_t kFingerprintStart = 0xcbf29ce484222325ull;

uint64_t hash_bytes(const void* data, size_t size, uint64_t hash = kFingerprintStart);
uint64_t hash_game_state(const GameState& g = game);
uint64_t hash_frame(const GameState& g = game);

// The fixed form of the fields, handed byte by byte to Derived::byte: one
// byte for 8-bit fields, four little-endian bytes for 32-bit integers and for
// a float's bit pattern. The fingerprints and a saved state share it.
template <typename Derived>
class FixedFormBytes {
 public:
  void operator()(uint8_t v) { self().byte(v); }
  void operator()(char v) { self().byte(static_cast<uint8_t>(v)); }
  void operator()(int32_t v) { (*this)(static_cast<uint32_t>(v)); }
  void operator()(uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) self().byte(static_cast<uint8_t>(v >> shift));
  }
  void operator()(float v) { (*this)(std::bit_cast<uint32_t>(v)); }
  void operator()(f32 v) { (*this)(v.value); }
  template <typename T, size_t N>
  void operator()(const T (&values)[N]) {
    for (const T& v : values) (*this)(v);
  }

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
};

// Feeds values to FNV-1a in the fixed form.
class FingerprintHasher : public FixedFormBytes<FingerprintHasher> {
 public:
  explicit FingerprintHasher(uint64_t start = kFingerprintStart) : hash_(start) {}
  uint64_t value() const { return hash_; }

  void byte(uint8_t b) {
    hash_ ^= b;
    hash_ *= 0x100000001b3ull;
  }

 private:
  uint64_t hash_;
};
