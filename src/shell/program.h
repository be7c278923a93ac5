// Everything main does: start-up, the intro, the game, shutdown.
#pragma once

#include "shell/platform.h"

// Runs the whole program on the given platform and returns main's exit status.
int run_program(Platform& p);
