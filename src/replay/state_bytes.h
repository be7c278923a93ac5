// The whole game state as bytes in a fixed form (the fingerprints' form:
// field by field, little-endian, no padding), so a saved state reads back the
// same on any machine and in any build.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "state/game_state.h"

std::vector<uint8_t> state_bytes(const GameState& g);
// How many bytes state_bytes makes: the same for every state.
size_t state_byte_count();
// Fills g from bytes made by state_bytes; false, leaving g as it was, if
// there are not exactly that many.
bool state_from_bytes(std::span<const uint8_t> bytes, GameState& g);
