// Keys by place: the browser's KeyboardEvent.code names to set-1 scancodes.
#include "platform/key_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Names that differ by side have different numbers, as ShiftLeft with 42 and ShiftRight with 54
// show.
TEST(KeyCodes, EachKeyTheGameReadsIsFoundByItsPlace) {
  struct Case {
    const char* code;
    int scancode;
  };
  const Case cases[] = {
      {"KeyA", 30}, {"KeyZ", 44},      {"Space", 57}, {"ShiftRight", 54}, {"Enter", 28},  {"Tab", 15},
      {"KeyH", 35}, {"KeyP", 25},      {"KeyC", 46},  {"Escape", 1},      {"F1", 59},     {"F2", 60},
      {"F3", 61},   {"F5", 63},        {"F6", 64},    {"F7", 65},         {"F12", 88},    {"KeyQ", 16},
      {"KeyW", 17}, {"ShiftLeft", 42}, {"F10", 68},   {"F11", 87},        {"Digit0", 11}, {"Slash", 53},
  };
  for (const Case& c : cases) EXPECT_EQ(scancode_from_key_code(c.code), c.scancode) << c.code;
}

// Zero can mean "no key" because the codes expected above start at 1, for Escape. The whole name
// has to match, case included: "KeyA" is 30, but "keya" and "KeyA " with a trailing space are 0,
// and NumpadEnter is not taken for Enter.
TEST(KeyCodes, AKeyTheGameDoesNotKnowIsZero) {
  for (const char* code : {"", "keya", "KeyA ", "NumpadEnter", "IntlBackslash", "ControlRight", "MetaLeft", "F13"}) {
    EXPECT_EQ(scancode_from_key_code(code), 0) << '"' << code << '"';
  }
}

}  // namespace
