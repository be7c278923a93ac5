// The program's options.
#pragma once

#include <string>

struct CommandLine {
  enum class Action { play, record, replay, help, version, bad };
  Action action = Action::play;
  std::string file;   // the file to record to or replay
  std::string error;  // for Action::bad: what is wrong, one line
};

CommandLine parse_command_line(int argc, const char* const* argv);

// What --help prints: the options and the keys.
extern const char kUsageText[];
