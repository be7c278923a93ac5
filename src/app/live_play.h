// zentharax --live and zentharax-sim --live: a run whose every game is
// played live on a score server in turn, through the one network client.
// The network is looked at every poll and never waited on; the window's
// caption says that the game is live and how many watch it, or that the
// server cannot be reached. After the run the last lines go and the last
// verdicts are awaited, for a bounded time.
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"
#include "scores/game_recorder.h"

// The run itself, on the platform it is given, handing every game's lines
// to the sink it is given; main's status.
using LiveRun = std::function<int(Platform&, GameRecorder::LinesSink)>;

// Runs run with every game live on server (as --submit finds it: if empty,
// ZENTHARAX_SERVER) under name. main's status: 2 without a server's URL;
// the run's if it failed; else 0 if every game ended verified on the
// board, 1 if one did not (each told in its line).
int play_live(Platform& p, const std::string& server, const std::string& name, const char* program, const LiveRun& run);
