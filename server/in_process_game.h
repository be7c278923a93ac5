// The server runs the game's own code in its own process for a few things
// (the check of its verifier, a day's start state): that code plays the one
// global game, so only one of them at a time.
#pragma once

#include <mutex>

inline std::mutex& in_process_game_mutex() {
  static std::mutex mutex;
  return mutex;
}
