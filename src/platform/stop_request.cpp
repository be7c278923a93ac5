#include "platform/stop_request.h"

#include <csignal>

#ifdef _WIN32
#include <windows.h>
#endif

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

#ifdef _WIN32
// Ctrl-C, Ctrl-Break and closing the console the game was started from,
// which reach a window program through the console it attached to. Windows
// ends the process once the handler returns from a close, a log-off or a
// shutdown: this thread waits there, and the main thread's normal shutdown
// ends the process first.
BOOL WINAPI on_console_event(DWORD event) {
  bool closing = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
  if (!closing && stop_requested) return FALSE;  // asked twice: the default ends it at once
  stop_requested = true;
  if (closing) Sleep(INFINITE);
  return TRUE;
}
#endif

}  // namespace

void catch_stop_signals() {
  // signal() keeps the handler in place on glibc and restarts interrupted
  // reads and writes; on Windows the default comes back after each signal,
  // so there too a second one ends the game at once.
  for (int signal_number : {SIGINT, SIGTERM}) std::signal(signal_number, on_stop_signal);
#ifdef SIGHUP
  std::signal(SIGHUP, on_stop_signal);
#endif
#ifdef _WIN32
  static const bool console_handled = SetConsoleCtrlHandler(on_console_event, TRUE);
  (void)console_handled;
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
