#include "replay/state_hash.h"

uint64_t hash_bytes(const void* data, size_t size, uint64_t hash) {
  FingerprintHasher hasher(hash);
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) hasher(bytes[i]);
  return hasher.value();
}

uint64_t hash_game_state() {
  FingerprintHasher hasher;
  for_each_state_field(game, hasher);
  return hasher.value();
}

uint64_t hash_frame() { return hash_bytes(game.frame_buffer, kScreenWidth * kScreenHeight); }
