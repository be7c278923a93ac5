// Keeps finished games on a thread of its own (in place where the build has
// no threads), so that the game thread never
// waits for a replay's text, its writes and its syncs: a game over shows no
// late frame. Games are kept one at a time, in the order they were handed
// over; the caption a kept game gives the window comes back to the game
// thread, which alone may set it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "scores/game_recorder.h"

class GameKeeper {
 public:
  // Keeps one game (with the local date it ended at) and returns the
  // window's caption after it. Runs on the keeper's thread only.
  using Keep = std::function<std::string(const FinishedGame&, const std::string& date)>;

  // caption: the window's caption before any game is kept.
  GameKeeper(Keep keep, std::string caption);
  GameKeeper(const GameKeeper&) = delete;
  GameKeeper& operator=(const GameKeeper&) = delete;
  // Waits for every game handed over, unless finish() gave up on them.
  ~GameKeeper();

  // Hands a game over and returns at once.
  void keep(FinishedGame finished, std::string date);
  // The caption once a kept game has changed it, once.
  std::optional<std::string> new_caption();
  // Whether a game has been kept (its files written) since the last ask.
  bool games_written();
  // Waits up to bound for every game handed over to be kept; false, leaving
  // the thread to the process's end, if one is still being written then.
  bool finish(std::chrono::milliseconds bound);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};
