// The program's options.
#pragma once

#include <string>

struct CommandLine {
  enum class Action { play, record, replay, scores, watch, help, version, bad };
  Action action = Action::play;
  std::string file;       // the file to record to or replay
  int rank = 0;           // the hall of fame's entry to watch, 1 to 10
  bool no_sound = false;  // play through SDL's dummy audio driver
  std::string error;      // for Action::bad: what is wrong, one line
};

CommandLine parse_command_line(int argc, const char* const* argv);

// What --help prints: the options and the keys.
extern const char kUsageText[];
