// The runs that use the hall of fame in the player's data directory: play
// (every game that makes the ten is kept, with its replay), --scores and
// --watch N. A data file the game cannot start with stops each of them
// first, with one line and status 1: the hall's replays are read against it.
#pragma once

#include <string>

#include "platform/platform.h"
#include "scores/game_recorder.h"

// Plays as usual, recording to record_path as --record does if it is not
// empty, and keeps the games that make the table; the window's caption
// shows the best score kept. Every game's lines go to game_lines, if given,
// as they are written (a run played live).
int run_played(Platform& p, const std::string& record_path, const char* program,
               GameRecorder::LinesSink game_lines = nullptr);

// Prints the table; status 0, also when it is empty.
int print_scores(const char* program);

// Shows the replay of entry rank (1 is the best); status 1 if there is no
// such entry or the replay does not end with its score.
int run_watched(Platform& p, int rank, const char* program);
