// A stop asked for from outside the game: SIGINT, SIGTERM or SIGHUP (where
// there are no signals, a console control handler sets the same flag), or
// the window's close request, which the SDL platform turns into it. The
// game is then handed a held Escape at every poll, and leaves the way it
// does when the player holds Escape, through its normal shutdown.
#pragma once

#include <atomic>

#include "platform/forwarding_platform.h"

// Set once a stop is asked for; written by a signal handler, read at every
// poll.
extern std::atomic<bool> stop_requested;
// Lock-free, so a signal handler may set it, and a handler on a thread of
// its own as well.
static_assert(std::atomic<bool>::is_always_lock_free);

// Each of SIGINT, SIGTERM and SIGHUP asks for a stop. A second one within a
// second of the first is the same stop asked again (a terminal that closes
// sends SIGHUP twice), and the shutdown goes on; a later one, or a third,
// ends the process at once, a file already written whole put in place
// first. Called again after SDL_Init, which puts in handlers of its own.
void catch_stop_signals();

class StoppablePlatform : public ForwardingPlatform {
 public:
  explicit StoppablePlatform(Platform& inner, const std::atomic<bool>& stop = stop_requested)
      : ForwardingPlatform(inner), stop_(stop) {}

  // The events underneath, then, once a stop is asked for, Escape held down
  // at the end of each poll, so no real key release can cancel it.
  bool poll_event(KeyEvent& event) override;

 private:
  const std::atomic<bool>& stop_;
  bool escape_given_ = false;
};
