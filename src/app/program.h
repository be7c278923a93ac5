// Everything main does: start-up, the intro, the game, shutdown.
#pragma once

#include "platform/platform.h"

// What main asks of the audio device: 22050 Hz signed 8-bit mono in buffers
// of 1024 samples, mixed by the synthesizer.
AudioRequest game_audio_request();

// Runs the whole program on the given platform and returns main's exit status.
int run_program(Platform& p);
