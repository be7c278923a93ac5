// Key events read from a plain-text script: one event a line,
// "PASS KEY down|up", KEY a scancode or a key name; '#' starts a comment.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

struct InputScript {
  std::map<int, std::vector<KeyEvent>> events;  // by pass
};

// Reads a script; on error returns false with one line naming the file, the
// line and what is wrong.
bool read_input_script(const std::string& path, InputScript& script, std::string& error);
// A key name the script knows ("Escape", "Enter", "A", ...) or -1.
int scancode_by_name(const std::string& name);
