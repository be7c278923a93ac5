// The main loop: one pass per frame in a fixed order until Escape is held.
#pragma once

class GameRecorder;

// games, if given, is told of every pass and every game's start and end.
void run_game(GameRecorder* games = nullptr);
void pace_frame();
void handle_function_keys();
// One pass of the loop, from the draw pass to the siren.
void run_pass();
// The game in play handed to the run's recorder as it stood where this pass
// began, for a run that may be cut off now; it plays on. Whether there was
// one.
bool hand_over_game_so_far();
