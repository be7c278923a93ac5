/*
 * Turns a text script into key events grouped by pass. Each line loses its comment, is split into
 * words, and has its pass, key and direction checked before its event is stored. The first bad
 * line ends the reading with a message that gives its number.
 */
#include "input_script.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>

#include "parsing/line_reader.h"
#include "platform/keys.h"

namespace {

struct NamedKey {
  const char* name;
  int scancode;
};

constexpr NamedKey kNames[] = {
    {"Escape", key::kEscape}, {"Tab", key::kTab}, {"P", key::kP},
    {"Enter", key::kEnter},   {"A", key::kA},     {"H", key::kH},
    {"Z", key::kZ},           {"C", key::kC},     {"RightShift", key::kRightShift},
    {"Space", key::kSpace},   {"F1", key::kF1},   {"F2", key::kF2},
    {"F3", key::kF3},         {"F5", key::kF5},   {"F6", key::kF6},
    {"F7", key::kF7},         {"F12", key::kF12},
};

// A pass number or a scancode: at most nine digits, as before.
bool parse_int(const std::string& text, long& value) {
  // The upper bound fits a 32-bit int, so the later cast of the pass loses nothing. On failure
  // value keeps what it held.
  std::optional<int64_t> read = parse_number(text, 0, 999999999);
  if (read) value = static_cast<long>(*read);
  return read.has_value();
}

}  // namespace

int scancode_by_name(const std::string& name) {
  for (const NamedKey& k : kNames) {
    if (name == k.name) return k.scancode;
  }
  return -1;
}

bool read_input_script(const std::string& path, InputScript& script, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Cut before the split, so "12 A down # jump" still has three fields and a line that is all
    // comment counts as blank.
    if (size_t comment = line.find('#'); comment != std::string::npos) line.resize(comment);
    std::istringstream fields(line);
    std::string pass_text, key_text, direction, extra;
    if (!(fields >> pass_text)) continue;  // blank or comment
    auto fail = [&](const std::string& what) {
      error = path + ":" + std::to_string(number) + ": " + what;
      return false;
    };
    if (!(fields >> key_text >> direction) || (fields >> extra)) return fail("expected: PASS KEY down|up");
    long pass = 0;
    if (!parse_int(pass_text, pass)) return fail("not a pass number: " + pass_text);
    long scancode = scancode_by_name(key_text);
    // Names are tried first; only an unknown one (-1) is read as a number, where 255 is accepted
    // and 256 refused.
    if (scancode < 0 && (!parse_int(key_text, scancode) || scancode > 255)) {
      return fail("not a key name or a scancode 0 to 255: " + key_text);
    }
    if (direction != "down" && direction != "up") return fail("expected down or up, got: " + direction);
    // Events of one pass keep their order in the file, while the passes may come in any order.
    // Events stored before a bad line stay in script.
    script.events[static_cast<int>(pass)].push_back({static_cast<uint8_t>(scancode), direction == "down"});
  }
  return true;
}
