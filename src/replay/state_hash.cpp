#include "replay/state_hash.h"

#include "state/game_state.h"

uint64_t hash_bytes(const void* data, size_t size, uint64_t hash) {
  // FNV-1a: simple, and the same on every machine.
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// The state's padding is zero (reset_game_state), so its bytes say it all.
uint64_t hash_game_state() { return hash_bytes(&game, sizeof game); }

uint64_t hash_frame() { return hash_bytes(game.frame_buffer, kScreenWidth * kScreenHeight); }
