// The program run with a recording or a replay around it. Both settle their
// file before the platform starts, and report every fault on standard error
// as one line that begins with the program's name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/program.h"
#include "platform/platform.h"

// Plays as usual and writes every input the run read to path. A file that
// cannot be written stops it at once with status 1.
int run_recorded(Platform& p, const std::string& path, const char* program, const RunExtras& extras = {});

// What a replay shown from the hall of fame must also hold to.
struct ReplayCheck {
  std::optional<int32_t> score;  // the table's: the replay must be of one game with it
  std::string caption;
};

// Shows the run recorded in path. A missing, unreadable or malformed file
// stops it before the platform starts with status 1; so does a run that
// leaves its recording or ends with other fingerprints than were recorded.
// Escape, pressed by the viewer, ends it early with status 0. The replay of
// one game starts from the state that game began with and must end with its
// score.
int run_replayed(Platform& p, const std::string& path, const char* program, const ReplayCheck& check = {});
