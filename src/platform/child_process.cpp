/*
 * Runs a program with its standard input and output on two pipes, written once for Windows and
 * once for POSIX. start() gives the child one end of each pipe and closes those ends here;
 * write_all and read_some then block on the other two. close_input tells the child that no more is
 * coming, and the destructor does so too, closes the output and waits for the process. Nothing
 * here locks, so the input must not be closed while another thread writes.
 */
#include "platform/child_process.h"

#include "platform/file_names.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#ifdef _WIN32
struct ChildProcess::Handles {
  HANDLE process = nullptr;
  HANDLE to_child = nullptr;
  HANDLE from_child = nullptr;
};

std::unique_ptr<ChildProcess> ChildProcess::start(const std::string& path, std::string& why) {
  // TRUE makes all four ends inheritable, and the two kept here are excluded again below: a child
  // holding in_write would keep its own input from ever ending.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE in_read = nullptr, in_write = nullptr, out_read = nullptr, out_write = nullptr;
  if (!CreatePipe(&in_read, &in_write, &inherited, 0)) {
    why = "no pipe (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  if (!CreatePipe(&out_read, &out_write, &inherited, 0)) {
    why = "no pipe (error " + std::to_string(GetLastError()) + ")";
    CloseHandle(in_read);
    CloseHandle(in_write);
    return nullptr;
  }
  // The helper inherits only its own ends.
  SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = out_write;
  startup.hStdError = nullptr;  // the helper says everything through its output
  std::wstring program = fs_path(path).wstring();
  // CreateProcessW may change the command line, so it gets a writable buffer; the quotes keep a
  // path with spaces one argument.
  std::wstring command = L"\"" + program + L"\"";
  PROCESS_INFORMATION info{};
  // No console window for a console program started from a window program.
  BOOL started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                nullptr, &startup, &info);
  // Fetched before the CloseHandle calls, which can replace the last error.
  DWORD error = GetLastError();
  // The child has its own copies by now. With out_write left open here, read_some would not see
  // the output end when the child does.
  CloseHandle(in_read);
  CloseHandle(out_write);
  if (!started) {
    CloseHandle(in_write);
    CloseHandle(out_read);
    why = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? "no such file"
                                                                         : "error " + std::to_string(error);
    return nullptr;
  }
  CloseHandle(info.hThread);
  auto handles = std::make_unique<Handles>();
  handles->process = info.hProcess;
  handles->to_child = in_write;
  handles->from_child = out_read;
  return std::make_unique<ChildProcess>(std::move(handles));
}

ChildProcess::~ChildProcess() {
  // Its output closed as well, a helper still writing ends too.
  close_input();
  CloseHandle(handles_->from_child);
  WaitForSingleObject(handles_->process, INFINITE);
  CloseHandle(handles_->process);
}

bool ChildProcess::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    if (!handles_->to_child) return false;
    DWORD written = 0;
    // WriteFile counts in 32 bits, so the bytes go in pieces of at most 1 MiB; 2.5 MiB takes at
    // least three calls.
    DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
    if (!WriteFile(handles_->to_child, bytes.data(), piece, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

size_t ChildProcess::read_some(char* buffer, size_t size) {
  DWORD got = 0;
  DWORD asked = static_cast<DWORD>(std::min<size_t>(size, 1u << 20));
  // Once the child has ended and the pipe is drained, ReadFile fails, so an end and an error both
  // come back as 0.
  if (!ReadFile(handles_->from_child, buffer, asked, &got, nullptr)) return 0;
  return got;
}

// Clearing the handle makes a second call harmless, as when the destructor follows an earlier
// close_input, and makes write_all return false from then on.
void ChildProcess::close_input() {
  if (handles_->to_child) CloseHandle(handles_->to_child);
  handles_->to_child = nullptr;
}
#else
struct ChildProcess::Handles {
  pid_t pid = -1;
  int to_child = -1;
  int from_child = -1;
};

std::unique_ptr<ChildProcess> ChildProcess::start(const std::string& path, std::string& why) {
  // A helper gone mid-write is an error from write, not the end of the game.
  signal(SIGPIPE, SIG_IGN);
  int in[2], out[2];
  // O_CLOEXEC keeps these four descriptors out of any program started; the copies that dup2 makes
  // below lack the flag, so the child gets just its input and output.
  if (pipe2(in, O_CLOEXEC) != 0) {
    why = std::string("no pipe: ") + std::strerror(errno);
    return nullptr;
  }
  if (pipe2(out, O_CLOEXEC) != 0) {
    why = std::string("no pipe: ") + std::strerror(errno);
    close(in[0]);
    close(in[1]);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::string program = path;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  // The error is the return value here, not errno, which is why strerror is given error below.
  int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child keeps its copies; out[1] left open here would stop read_some from seeing the end of
  // the output.
  close(in[0]);
  close(out[1]);
  if (error != 0) {
    close(in[1]);
    close(out[0]);
    why = error == ENOENT ? "no such file" : std::strerror(error);
    return nullptr;
  }
  auto handles = std::make_unique<Handles>();
  handles->pid = pid;
  handles->to_child = in[1];
  handles->from_child = out[0];
  return std::make_unique<ChildProcess>(std::move(handles));
}

ChildProcess::~ChildProcess() {
  // Its output closed as well, a helper still writing ends too.
  close_input();
  close(handles_->from_child);
  int status = 0;
  // Collects the exit status, without which the ended child would remain as a zombie; a signal
  // that interrupts the wait only repeats it.
  while (waitpid(handles_->pid, &status, 0) < 0 && errno == EINTR) {
  }
}

bool ChildProcess::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    if (handles_->to_child < 0) return false;
    // write may take only part of the bytes, and the loop sends the rest. An interruption by a
    // signal before any were taken is tried again, not reported.
    ssize_t written = write(handles_->to_child, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

size_t ChildProcess::read_some(char* buffer, size_t size) {
  for (;;) {
    ssize_t got = read(handles_->from_child, buffer, size);
    if (got < 0 && errno == EINTR) continue;
    // An error reads as 0, the same as the end of the output, so a caller has one case to stop on.
    return got < 0 ? 0 : static_cast<size_t>(got);
  }
}

// The -1 keeps a repeated call from closing a descriptor number that may since have been given to
// something else.
void ChildProcess::close_input() {
  if (handles_->to_child >= 0) close(handles_->to_child);
  handles_->to_child = -1;
}
#endif

std::string ChildProcess::program_file(const std::string& name) {
#ifdef _WIN32
  return name + ".exe";
#else
  return name;
#endif
}

ChildProcess::ChildProcess(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
