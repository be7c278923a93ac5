/*
 * Runs state fields or raw bytes through FingerprintHasher; passing an earlier result to
 * hash_bytes as its hash continues that fingerprint over further bytes.
 */
#include "replay/state_hash.h"

#include "state/state_fields.h"

uint64_t hash_bytes(const void* data, size_t size, uint64_t hash) {
  FingerprintHasher hasher(hash);
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) hasher(bytes[i]);
  return hasher.value();
}

uint64_t hash_game_state(const GameState& g) {
  FingerprintHasher hasher;
  for_each_state_field(g, hasher);
  return hasher.value();
}

uint64_t hash_frame(const GameState& g) { return hash_bytes(g.frame_buffer, kScreenWidth * kScreenHeight); }
