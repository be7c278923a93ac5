// The program's options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct CommandLine {
  enum class Action { play, record, replay, scores, watch, watch_live, submit, help, version, bad };
  Action action = Action::play;
  std::string file;     // the file to record to or replay
  int rank = 0;         // the hall of fame's entry to watch or submit, 1 to 10
  std::string name;     // for Action::submit and live: the name the score goes under
  int64_t live_id = 0;  // for Action::watch_live: the live game's id on the server
  std::string server;   // for Action::submit, watch_live and daily: the score server's URL, if given
  // Play (or record) the daily challenge: today's, its seed asked of the
  // score server, or the world of daily_seed.
  bool daily = false;
  // Play (or record) with every game live on the score server, under name.
  bool live = false;
  std::optional<uint32_t> daily_seed;
  bool no_sound = false;  // play through SDL's dummy audio driver
  std::string error;      // for Action::bad: what is wrong, one line
};

CommandLine parse_command_line(int argc, const char* const* argv);

// What --help prints: the options and the keys; the options of --submit
// only for a build that can submit.
std::string usage_text(bool submits);
