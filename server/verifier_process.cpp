/*
 * Forks and execs the verifier with pipes as its standard input and output, then feeds the one and
 * drains the other in a single poll loop, so that neither side waits forever on a full pipe. The
 * loop ends when the output closes, the wall-clock deadline passes or poll fails. Only then is the
 * child reaped, and its exit status decides between a finished run and a fault.
 */
#include "verifier_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>

namespace {

constexpr size_t kMaxOutput = 64 * 1024;

// The soft limit is value and the hard one value + hard_above: 60 and 2 give SIGXCPU after 60 CPU
// seconds and a kill at 62.
void set_limit(int resource, rlim_t value, rlim_t hard_above = 0) {
  rlimit limit{value, value + hard_above};
  setrlimit(resource, &limit);
}

std::string signal_fault(int signal) {
  switch (signal) {
    case SIGXCPU:
      return "the verifier ran out of CPU time";
    case SIGKILL:
      return "the verifier was killed (by an operator or for want of memory)";
    case SIGXFSZ:
      return "the verifier tried to write a file";
    default:
      return std::string("the verifier died of signal ") + std::to_string(signal) + " (" + strsignal(signal) + ")";
  }
}

}  // namespace

VerifierRun run_verifier(const VerifierLimits& limits, const std::string& input) {
  VerifierRun run;
  int to_child[2];
  int from_child[2];
  // Close-on-exec keeps the original pipe ends out of the verifier. If it inherited the write end
  // of its own input, it would never see that input end. The dup2 copies on 0 and 1 don't carry
  // the flag and survive.
  if (pipe2(to_child, O_CLOEXEC) != 0) {
    run.fault = std::string("no pipe: ") + std::strerror(errno);
    return run;
  }
  if (pipe2(from_child, O_CLOEXEC) != 0) {
    close(to_child[0]);
    close(to_child[1]);
    run.fault = std::string("no pipe: ") + std::strerror(errno);
    return run;
  }
  // Everything the child needs is made before fork: between fork and exec
  // only async-signal-safe calls, as this process has other threads.
  std::filesystem::path parent = std::filesystem::path(limits.program).parent_path();
  std::string dir = parent.empty() ? std::string(".") : parent.string();
  const char* argv[] = {limits.program.c_str(), nullptr};
  pid_t pid = fork();
  if (pid < 0) {
    for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) close(fd);
    run.fault = std::string("no process: ") + std::strerror(errno);
    return run;
  }
  if (pid == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    // The data files are found beside the program; nothing else is opened.
    if (chdir(dir.c_str()) != 0) _exit(126);
    // SIGXCPU at the soft limit says why; the hard one kills what ignores it.
    set_limit(RLIMIT_CPU, static_cast<rlim_t>(limits.cpu_seconds), 2);
    if (limits.memory_mb > 0) set_limit(RLIMIT_AS, static_cast<rlim_t>(limits.memory_mb) << 20);
    // This limit concerns regular files, so the verdict still passes through the pipe.
    set_limit(RLIMIT_FSIZE, 0);
    set_limit(RLIMIT_CORE, 0);
#ifndef __SANITIZE_ADDRESS__
    // No process of its own. (Not in a sanitizer build: LeakSanitizer checks
    // at exit from a thread it starts, which this limit counts as one, for
    // every user but root.)
    set_limit(RLIMIT_NPROC, 0);
#endif
    execv(argv[0], const_cast<char* const*>(argv));
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which then sees status 127.
    _exit(127);
  }
  close(to_child[0]);
  // While the parent held this write end open, its read would never report end of file.
  close(from_child[1]);
  fcntl(to_child[1], F_SETFL, O_NONBLOCK);
  // A verifier that exits before reading everything would otherwise kill this whole process with
  // SIGPIPE; now the write fails with EPIPE instead.
  signal(SIGPIPE, SIG_IGN);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.wall_seconds);
  size_t written = 0;
  int in = to_child[1];
  int out = from_child[0];
  bool timed_out = false;
  while (out >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd fds[2] = {{out, POLLIN, 0}, {in, POLLOUT, 0}};
    int n = poll(fds, in >= 0 ? 2 : 1, static_cast<int>(left.count()));
    if (n < 0 && errno != EINTR) break;
    if (in >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t got = write(in, input.data() + written, input.size() - written);
      if (got > 0) written += static_cast<size_t>(got);
      // A full pipe is tried again later; another error counts the input as done, and the child's
      // exit status tells the rest.
      if (got < 0 && errno != EAGAIN) written = input.size();
      if (written == input.size()) {
        // Closing the pipe is what tells the child its input is complete. Empty input gets here on
        // the first pass, as 0 equals its size.
        close(in);
        in = -1;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[4096];
      ssize_t got = read(out, buffer, sizeof buffer);
      // Past the cap the output is still read but dropped, so that a talkative child doesn't block
      // on a full pipe.
      if (got > 0 && run.output.size() < kMaxOutput) run.output.append(buffer, static_cast<size_t>(got));
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
        close(out);
        out = -1;
      }
    }
  }
  if (in >= 0) close(in);
  if (out >= 0) close(out);
  if (timed_out) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Tested before the signal, because the SIGKILL sent above would otherwise be reported as a kill
  // from outside.
  if (timed_out) {
    run.fault = "the verifier took longer than " + std::to_string(limits.wall_seconds) + " s";
    run.over_time = true;
  } else if (WIFSIGNALED(status)) {
    run.fault = signal_fault(WTERMSIG(status));
    run.over_time = WTERMSIG(status) == SIGXCPU;
  } else if (WEXITSTATUS(status) != 0) {
    run.fault = "the verifier ended with status " + std::to_string(WEXITSTATUS(status));
  } else {
    run.finished = true;
  }
  return run;
}
