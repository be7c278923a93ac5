// How the game computes. A game quantity is stored as a 32-bit float, but an
// expression over game quantities is evaluated in double precision and
// rounded once, when it is stored into a float, the way an x87 unit set to
// double precision computes; converting to an integer truncates the double.
//
// f32 makes that the default: reading one gives its exact value as a double,
// so arithmetic and comparisons on it happen in double, and storing any
// number into one rounds it to the nearest float. Write constants as plain
// (double) literals. Where a rule asks for plain float arithmetic instead,
// the code works on `.value` and says so.
#pragma once

#include <type_traits>

struct f32 {
  float value;

  // cppcheck-suppress uninitMemberVar ; trivial on purpose: the state is zeroed as a whole
  f32() = default;
  template <typename Number>
  requires std::is_arithmetic_v<Number>
  constexpr f32(Number number) : value(static_cast<float>(static_cast<double>(number))) {}

  constexpr operator double() const { return static_cast<double>(value); }

  template <typename Number>
  requires std::is_arithmetic_v<Number>
  constexpr f32& operator+=(Number step) { return *this = static_cast<double>(value) + static_cast<double>(step); }
  template <typename Number>
  requires std::is_arithmetic_v<Number>
  constexpr f32& operator-=(Number step) { return *this = static_cast<double>(value) - static_cast<double>(step); }
};

static_assert(sizeof(f32) == sizeof(float) && std::is_trivially_copyable_v<f32>,
              "an f32 is laid out and copied as the float it stores");
