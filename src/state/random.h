// The game's own random stream: integers 0 to 32767 from a fixed start state,
// the same sequence on every platform and C library, so a game is decided by
// its key events alone. Nothing outside play may draw from it.
#pragma once

#include <cstdint>


constexpr int kRandomMax = 32767;

int random_int();       // 0 to 32767
float random_unit();    // random_int() / 32767.0: 0.0 to 1.0, both ends included
float random_drift();   // a signed drift of magnitude 0.3 to 0.8
