// Fingerprints of a run: the whole game state with the synthesizer's voices,
// and the frame buffer's visible rows.
#pragma once

#include <cstddef>
#include <cstdint>

uint64_t hash_bytes(const void* data, size_t size, uint64_t hash = 0xcbf29ce484222325ull);
uint64_t hash_game_state();
uint64_t hash_frame();
