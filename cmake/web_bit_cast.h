// Put before every file of the browser build: the libc++ of Debian's emcc
// (3.1.6) predates std::bit_cast, which the game's code uses; its clang has
// the builtin that the standard one is made of.
#pragma once

#include <version>

#ifndef __cpp_lib_bit_cast
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
