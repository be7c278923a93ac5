#include "platform/stop_request.h"

#include <chrono>
#include <csignal>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/durable_file.h"
#include "platform/keys.h"

std::atomic<bool> stop_requested{false};

namespace {

// How long a second stop is taken for the first asked again: the shutdown
// takes less, and a terminal that closes sends SIGHUP twice (the shell
// passes on its own) within it.
constexpr std::chrono::milliseconds kStopAgainWithin{1000};

std::atomic<int> stops_asked{0};
std::atomic<std::chrono::steady_clock::rep> first_stop_at{0};

// Counts a stop asked for; whether it ends the process at once rather than
// wait for the shutdown: a second one a second or more after the first, or
// a third.
bool stop_forces_exit() {
  int asked = ++stops_asked;
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  if (asked == 1) {
    first_stop_at = now;
    stop_requested = true;
    return false;
  }
  auto since = std::chrono::steady_clock::duration(now - first_stop_at);
  return asked > 2 || since >= kStopAgainWithin;
}

void on_stop_signal(int signal_number) {
  // Where the default comes back after each signal (Windows), in place again.
  std::signal(signal_number, on_stop_signal);
  if (!stop_forces_exit()) return;
  // Not waited for: a kept game written whole goes into place first.
  put_written_file_in_place();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

#ifdef _WIN32
// Ctrl-C, Ctrl-Break and closing the console the game was started from,
// which reach a window program through the console it attached to. Windows
// ends the process once the handler returns from a close, a log-off or a
// shutdown: this thread waits there, and the main thread's normal shutdown
// ends the process first.
BOOL WINAPI on_console_event(DWORD event) {
  bool closing = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
  if (stop_forces_exit() && !closing) {
    put_written_file_in_place();
    return FALSE;  // the default ends it at once
  }
  if (closing) Sleep(INFINITE);
  return TRUE;
}
#endif

}  // namespace

void catch_stop_signals() {
  // signal() keeps the handler in place on glibc and restarts interrupted
  // reads and writes; on Windows the handler puts itself back.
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
