// The check a server makes of its verifier before it takes any game: a kept
// game of its own making, played headless by the game's own code, must be
// verified with the score it was made with. A verifier that cannot run (a
// wrong path, its data files missing) or judges wrongly stops the server at
// start-up rather than failing every game sent to it.
#pragma once

#include <optional>
#include <string>

#include "verifier_process.h"

// The replay of a short game begun from the title screen: started, flown
// without a key for a few seconds, and ended with the run.
std::string genuine_game();

// Why the verifier cannot be trusted with games, in one line; none when it
// verifies the genuine game.
std::optional<std::string> verifier_fault(const VerifierLimits& limits);
