// Expected values by the game's number rule, worked out apart from the game's
// own f32 type: an expression is evaluated in double and rounded once when it
// is stored into a float, and random_unit() for a draw k is the float nearest
// to k / 32767.
#pragma once

inline float stored(double value) { return static_cast<float>(value); }

inline double unit_of_draw(int draw) { return static_cast<float>(draw / 32767.0); }
