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
  struct sigaction action = {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // reads and writes go on where they were
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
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
