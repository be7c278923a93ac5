/*
 * Turns a browser's key name into a set-1 scancode by searching a fixed table from the top. No
 * entry has the code 0, so a result of 0 can only mean that the name is not in the table.
 */
#include "platform/key_codes.h"

namespace {

struct CodeScancode {
  // Views a string literal, which lasts as long as the program, so the table owns no text.
  std::string_view code;
  uint8_t scancode;
};

// The keys the desktop maps from their symbols, F1 to F12 besides.
constexpr CodeScancode kCodes[] = {
    {"Escape", 1},       {"Digit1", 2},        {"Digit2", 3},     {"Digit3", 4},       {"Digit4", 5},
    {"Digit5", 6},       {"Digit6", 7},        {"Digit7", 8},     {"Digit8", 9},       {"Digit9", 10},
    {"Digit0", 11},      {"Minus", 12},        {"Equal", 13},     {"Backspace", 14},   {"Tab", 15},
    {"KeyQ", 16},        {"KeyW", 17},         {"KeyE", 18},      {"KeyR", 19},        {"KeyT", 20},
    {"KeyY", 21},        {"KeyU", 22},         {"KeyI", 23},      {"KeyO", 24},        {"KeyP", 25},
    {"BracketLeft", 26}, {"BracketRight", 27}, {"Enter", 28},     {"ControlLeft", 29}, {"KeyA", 30},
    {"KeyS", 31},        {"KeyD", 32},         {"KeyF", 33},      {"KeyG", 34},        {"KeyH", 35},
    {"KeyJ", 36},        {"KeyK", 37},         {"KeyL", 38},      {"Semicolon", 39},   {"Quote", 40},
    {"Backquote", 41},   {"ShiftLeft", 42},    {"Backslash", 43}, {"KeyZ", 44},        {"KeyX", 45},
    {"KeyC", 46},        {"KeyV", 47},         {"KeyB", 48},      {"KeyN", 49},        {"KeyM", 50},
    {"Comma", 51},       {"Period", 52},       {"Slash", 53},     {"ShiftRight", 54},  {"NumpadMultiply", 55},
    {"AltLeft", 56},     {"Space", 57},        {"CapsLock", 58},  {"F1", 59},          {"F2", 60},
    {"F3", 61},          {"F4", 62},           {"F5", 63},        {"F6", 64},          {"F7", 65},
    {"F8", 66},          {"F9", 67},           {"F10", 68},       {"F11", 87},         {"F12", 88},
};

}  // namespace

uint8_t scancode_from_key_code(std::string_view code) {
  for (const CodeScancode& c : kCodes) {
    // The whole name must match, case included: "KeyA" gives 30, "keya" gives 0.
    if (c.code == code) return c.scancode;
  }
  // Right-hand and arrow keys such as "ControlRight" and "ArrowUp" end here too, as the table has
  // only "ControlLeft" and no arrows.
  return 0;
}
