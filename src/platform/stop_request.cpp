#include "platform/stop_request.h"

#include <csignal>

#include "platform/keys.h"

std::atomic<bool> stop_requested{false};

namespace {

void on_stop_signal(int signal_number) {
  if (stop_requested) {
    // Asked twice: the shutdown is not waited for.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    return;
  }
  stop_requested = true;
}

}  // namespace

void catch_stop_signals() {
  // signal() keeps the handler in place on glibc and restarts interrupted
  // reads and writes; on Windows the default comes back after each signal,
  // so there too a second one ends the game at once.
  for (int signal_number : {SIGINT, SIGTERM}) std::signal(signal_number, on_stop_signal);
#ifdef SIGHUP
  std::signal(SIGHUP, on_stop_signal);
#endif
}

bool StoppablePlatform::poll_event(KeyEvent& event) {
  if (inner().poll_event(event)) return true;
  if (stop_ && !escape_given_) {
    escape_given_ = true;
    event = {static_cast<uint8_t>(key::kEscape), true};
    return true;
  }
  escape_given_ = false;
  return false;
}
