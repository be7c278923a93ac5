// Fingerprints of a run: the whole game state, and the frame buffer's visible
// rows. The synthesizer is left out: on a real device the audio thread ages
// its voices on its own schedule, and the game reads them only through
// voice_level, whose readings a replay supplies.
#pragma once

#include <cstddef>
#include <cstdint>

uint64_t hash_bytes(const void* data, size_t size, uint64_t hash = 0xcbf29ce484222325ull);
uint64_t hash_game_state();
uint64_t hash_frame();
