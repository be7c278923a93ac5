// The program run with a recording or a replay around it. Both settle their
// file before the platform starts, and report every fault on standard error
// as one line that begins with the program's name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/program.h"
#include "platform/platform.h"
#include "replay/replay_file.h"
#include "replay/replaying_platform.h"

// Plays as usual and writes every input the run read to path. A file that
// cannot be written stops it at once with status 1.
int run_recorded(Platform& p, const std::string& path, const char* program, const RunExtras& extras = {});

// What a replay shown from the hall of fame must also hold to.
struct ReplayCheck {
  std::optional<int32_t> score;  // the table's: the replay must be of one game with it
  std::string caption;
};

// What a replay played to its end came to.
struct ReplayOutcome {
  int status = 0;           // the program's exit status
  bool left_early = false;  // stopped by the viewer's Escape
  // Empty when the run read exactly what was recorded and, if the file has
  // its final line, ended with its score and fingerprints; else what went
  // differently.
  std::string mismatch;
  // The fingerprints it ended with, when it ran to its final line.
  uint64_t state_hash = 0;
  uint64_t frame_hash = 0;
};

// Plays a loaded replay on p: the replay of one game from the state that
// game began with, any other the whole program.
ReplayOutcome play_replay(Platform& p, const Replay& replay, const std::string& caption = {});

// The game of a replay of one game set up as it began: its start state, the
// synthesizer, the sounds it began with.
void begin_kept_game(const Replay& replay);
// One pass of it; one that finds the game over before the recording's end
// (once that is known) leaves the recording.
void play_kept_pass(ReplayingPlatform& replayer, const Replay& replay);
// What a run on replayer came to, given the run's exit status; the replay's
// score is held to only with check_score (a live game's header has none).
ReplayOutcome judge_replay(const ReplayingPlatform& replayer, const Replay& replay, int status, bool check_score);
// "N polls: state .. frame .. starts ..", the final line's fingerprints.
std::string fingerprint_words(const Replay& replay);

// Shows the run recorded in path. A missing, unreadable or malformed file
// stops it before the platform starts with status 1; so does a run that
// leaves its recording or ends with other fingerprints than were recorded.
// Escape, pressed by the viewer, ends it early with status 0. The replay of
// one game starts from the state that game began with and must end with its
// score.
int run_replayed(Platform& p, const std::string& path, const char* program, const ReplayCheck& check = {});
