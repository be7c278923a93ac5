// Everything main does: start-up, the intro, the game, shutdown.
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"
#include "scores/game_recorder.h"

// What main asks of the audio device: 22050 Hz signed 8-bit mono in buffers
// of 1024 samples, mixed by the synthesizer.
AudioRequest game_audio_request();

// What a run may add around the game.
struct RunExtras {
  std::string caption;  // the window's, if not the platform's own
  // Given, every game that ends is handed to it with its replay: the run
  // goes through a GameRecorder, which the main loop tells of every pass.
  GameRecorder::Sink keep_game;
  // Given, every game's lines are handed to it as they are written (a game
  // played live); the run goes through a GameRecorder as for keep_game.
  GameRecorder::LinesSink game_lines = nullptr;
};

// Runs the whole program on the given platform and returns main's exit status.
int run_program(Platform& p, const RunExtras& extras = {});

// The program's start-up, body() in place of the intro and the game, and its
// shutdown; main's exit status.
int run_on_platform(Platform& p, const std::string& caption, const std::function<void()>& body);
