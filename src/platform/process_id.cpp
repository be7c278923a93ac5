#include "platform/process_id.h"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#endif

#ifdef _WIN32
int process_id() { return _getpid(); }

bool process_may_run(int id) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}
#else
int process_id() { return static_cast<int>(getpid()); }

bool process_may_run(int id) {
  // 0 and below name process groups, not a process.
  if (id <= 0) return true;
  // Signal 0 is only asked about: EPERM is a process of another user.
  return kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH;
}
#endif
