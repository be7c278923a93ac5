// zentharax-server: the world's hall of fame. Takes kept games over HTTP,
// has each re-run by the verifier from its own inputs, and ranks those that
// reach their score.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <pthread.h>
#include <sys/resource.h>

#include "parsing/option_number.h"
#include "score_server.h"
#include "verifier_check.h"

namespace {

// Printed for --help and after a faulty command line. The defaults are written out as text here,
// so a changed default or a new option in parse_options needs its line changed too.
constexpr const char* kUsage =
    "usage: zentharax-server [--db URL] [--listen HOST:PORT] [--workers N] [options]\n"
    "  --db URL             sqlite:PATH (default sqlite:$XDG_DATA_HOME/zentharax-server/scores.db)\n"
    "                       or postgresql://USER@HOST/DB (any libpq URL), shared by many servers\n"
    "  --listen HOST:PORT   the address to serve (default 127.0.0.1:8080; port 0: any free one)\n"
    "  --workers N          verifier workers in this process (default 2; 0: none)\n"
    "  --no-http            run only the workers, serve nothing\n"
    "  --threads N          threads that serve HTTP, each any number of connections (default 8)\n"
    "  --per-address N      connections one address may hold open (default 64; 0: no bound)\n"
    "  --request-seconds N  the time a client has for a request's head and body, and for each\n"
    "                       write of a stream it watches (default 10)\n"
    "  --idle-seconds N     how long a kept connection may wait for its next request (default 60;\n"
    "                       a stream being watched stays open)\n"
    "  --web DIR            the browser build to serve at /play/ (for the watch links)\n"
    "  --daily-secret FILE  the daily challenge's secret, FILE's first line (default: made at first\n"
    "                       start and kept in the database, for every server on it)\n"
    "  --rate N             submissions a minute from one address (default 6, 10 at once; 0: no limit)\n"
    "  --behind-proxy       take the client's address from X-Forwarded-For (a reverse proxy's)\n"
    "  --live-games N       live games one address may have in play (default 8)\n"
    "  --live-watchers N    live streams this server holds open (default 10000)\n"
    "  --live-lines N       lines a second a live game may send (default 250; ten times a game's)\n"
    "  --live-bytes N       bytes a second a live game may send (default 3000; ten times a game's)\n"
    "  --live-burst N       seconds of those a game may send at once (default 20)\n"
    "  --live-idle-seconds N  a live game that sends nothing this long is abandoned (default 60)\n"
    "  --live-memory-mb N   the watched games' lines this server holds in memory (default 256)\n"
    "  --lease-seconds N    how long a worker holds a game before another may take it\n"
    "                       (default: the verifier's time limit and a minute)\n"
    "  --verify-seconds N   the verifier's CPU-time limit (default 60; wall clock twice that)\n"
    "  --verifier PATH      the verifier program (default: zentharax-verify beside this one)\n"
    "  --help               this text\n";

// What the start-up line shows of the database: a PostgreSQL URL may hold a
// password, so only its kind.
std::string shown_database(const std::string& url) { return url.starts_with("sqlite:") ? url : "PostgreSQL"; }

// Reads the arguments from left to right into s, so an option given twice keeps its last value. It
// stops at the first fault with false and a message in error; s then holds what was read before
// it, and main does not use it.
bool parse_options(int argc, char** argv, ServerSettings& s, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Null when the option is the last argument; number and text each deal with that.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    int64_t n = 0;
    // Reads the option's value into n and steps over it, so the loop does not take the value for
    // an option. On false, n and i are as they were and the branch gives up at once.
    auto number = [&](int64_t low, int64_t high) {
      std::optional<int64_t> read = option_number(arg, value ? value : "", low, high, error);
      if (!read) return false;
      n = *read;
      ++i;
      return true;
    };
    // Takes the next argument whatever it looks like: "--db --workers" makes "--workers" the
    // database's URL. Only a missing one is refused; an empty one passes.
    auto text = [&](std::string& into) {
      if (!value) {
        error = arg + " needs a value";
        return false;
      }
      into = value;
      ++i;
      return true;
    };
    if (arg == "--db") {
      if (!text(s.db_url)) return false;
    } else if (arg == "--listen") {
      std::string address;
      if (!text(address)) return false;
      // The last colon parts host and port, so a host with colons of its own stays whole:
      // "[::1]:8080" gives "[::1]" and 8080.
      size_t colon = address.rfind(':');
      // The number's own message is dropped, as the one below shows the whole address and covers a
      // missing colon too.
      std::string port_error;
      std::optional<int64_t> port = colon == std::string::npos
                                        ? std::nullopt
                                        : option_number(arg, address.substr(colon + 1), 0, 65535, port_error);
      if (!port) {
        error = "--listen needs HOST:PORT, got " + address;
        return false;
      }
      s.http.host = address.substr(0, colon);
      s.http.port = static_cast<int>(*port);
    } else if (arg == "--workers") {
      // 0 is allowed: such a server only takes games and leaves verifying to other processes on
      // the same database. main then skips the verifier's check.
      if (!number(0, 256)) return false;
      s.workers = static_cast<int>(n);
    } else if (arg == "--threads") {
      if (!number(1, 256)) return false;
      s.http.threads = static_cast<int>(n);
    } else if (arg == "--per-address") {
      if (!number(0, 1000000)) return false;
      s.http.connections_per_address = static_cast<int>(n);
    } else if (arg == "--request-seconds") {
      if (!number(1, 3600)) return false;
      s.http.request_seconds = static_cast<int>(n);
    } else if (arg == "--idle-seconds") {
      if (!number(1, 86400)) return false;
      s.http.idle_seconds = static_cast<int>(n);
    } else if (arg == "--no-http") {
      // A flag takes no value, so i stays where it is.
      s.serve_http = false;
    } else if (arg == "--web") {
      if (!text(s.web_dir)) return false;
    } else if (arg == "--daily-secret") {
      if (!text(s.daily_secret_file)) return false;
    } else if (arg == "--rate") {
      if (!number(0, 1000000)) return false;
      s.submissions_per_minute = static_cast<double>(n);
    } else if (arg == "--behind-proxy") {
      s.http.behind_proxy = true;
    } else if (arg == "--live-games") {
      if (!number(1, 1000000)) return false;
      s.live.games_per_address = n;
    } else if (arg == "--live-watchers") {
      if (!number(0, 10000000)) return false;
      s.live.watchers = n;
    } else if (arg == "--live-lines") {
      if (!number(1, 1000000000)) return false;
      s.live.lines_per_second = static_cast<double>(n);
    } else if (arg == "--live-bytes") {
      if (!number(1, 1000000000)) return false;
      s.live.bytes_per_second = static_cast<double>(n);
    } else if (arg == "--live-burst") {
      if (!number(1, 86400)) return false;
      s.live.burst_seconds = static_cast<double>(n);
    } else if (arg == "--live-idle-seconds") {
      if (!number(1, 86400)) return false;
      // Seconds on the command line, milliseconds in the settings: 60 becomes 60,000. The upper
      // bound of a day keeps the product small.
      s.live.idle_ms = n * 1000;
    } else if (arg == "--live-memory-mb") {
      if (!number(1, 1000000)) return false;
      // Megabytes to bytes by a shift of 20: 256 becomes 268,435,456. The shift is done in 64
      // bits, which the largest value allowed needs.
      s.live.memory_bytes = n << 20;
    } else if (arg == "--lease-seconds") {
      if (!number(1, 86400)) return false;
      s.worker.lease_ms = n * 1000;
    } else if (arg == "--verify-seconds") {
      if (!number(1, 3600)) return false;
      s.worker.limits.cpu_seconds = static_cast<int>(n);
      // Both limits come from the one option: 60 gives 60 s of CPU time and 120 s of wall clock,
      // which leaves room for a verifier that waits for a processor. The most allowed, 3,600,
      // gives 7,200.
      s.worker.limits.wall_seconds = static_cast<int>(2 * n);
    } else if (arg == "--verifier") {
      if (!text(s.worker.limits.program)) return false;
    } else {
      // Reached by stray words as well as misspelt options, since nothing is taken by position.
      error = "unknown option " + arg;
      return false;
    }
  }
  return true;
}

// Each open connection is a descriptor: the soft limit (often 1,024) is
// raised as far as the hard one lets it.
void raise_descriptor_limit() {
  rlimit files{};
  // A process may raise its soft limit up to the hard one without privileges. A failure of either
  // call is passed over: the server then runs with the limit it had, and so with fewer
  // connections.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
}

}  // namespace

// Returns 0 after --help or an ordinary stop, 2 for a faulty command line, and 1 when the
// verifier, the address or the server itself fails.
int main(int argc, char** argv) {
  ServerSettings settings;
  // Looked for in all arguments before any is parsed, so the help is shown even beside a faulty
  // option. parse_options therefore has no branch for it.
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  std::string error;
  if (!parse_options(argc, argv, settings, error)) {
    std::fprintf(stderr, "zentharax-server: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  // Filled in after parsing, so an empty --db gets the default as well.
  if (settings.db_url.empty()) settings.db_url = default_database_url();
  if (settings.worker.limits.program.empty()) {
    std::error_code ec;
    // The link names the running program itself, however it was started, so the verifier is found
    // beside it from any working directory. If the link cannot be read the path is empty, and the
    // name is left bare.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    settings.worker.limits.program = (self.parent_path() / "zentharax-verify").string();
  }
#if defined(__SANITIZE_ADDRESS__)
  settings.worker.limits.memory_mb = 0;  // the sanitizer reserves terabytes of address space
#endif
  // A verifier that cannot verify a game made here would fail every game.
  if (std::optional<std::string> fault = settings.workers > 0 ? verifier_fault(settings.worker.limits) : std::nullopt) {
    std::fprintf(stderr, "zentharax-server: %s\n", fault->c_str());
    return 1;
  }
  raise_descriptor_limit();
  // Writing to a connection the client has closed would otherwise end the whole process; ignored,
  // the write fails with EPIPE instead.
  std::signal(SIGPIPE, SIG_IGN);
  // SIGINT and SIGTERM are taken by one thread of our own, not by whichever
  // thread a handler would interrupt.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // A new thread inherits the mask of the one that starts it, so this has to come before the
  // ScoreServer and any thread it starts. A thread without the mask could be given the signal and
  // end the process by its default action.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  try {
    ScoreServer server(settings);
    // Comes before the start-up line, which shows server.port(): with port 0 the number is known
    // only once bound.
    if (!server.bind(error)) {
      std::fprintf(stderr, "zentharax-server: %s\n", error.c_str());
      return 1;
    }
    // An ordinary thread, so stop() is not held to the few calls a signal handler may make. It is
    // detached because sigwait does not return unless a signal comes, and a join could wait for
    // ever.
    std::thread([&server, stop_signals] {
      int signal = 0;
      sigwait(&stop_signals, &signal);
      server.stop();
    }).detach();
    if (settings.serve_http) {
      std::printf("zentharax-server: serving http://%s:%d/ (database %s, %d workers)\n", settings.http.host.c_str(),
                  server.port(), shown_database(settings.db_url).c_str(), settings.workers);
    } else {
      std::printf("zentharax-server: %d workers on database %s\n", settings.workers,
                  shown_database(settings.db_url).c_str());
    }
    // Into a pipe or a file stdout is buffered in full, and the line would not be seen while run()
    // is going.
    std::fflush(stdout);
    server.run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zentharax-server: %s\n", e.what());
    return 1;
  }
  return 0;
}
