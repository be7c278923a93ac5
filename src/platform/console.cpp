#include "platform/console.h"

#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// What the program writes to stderr when nobody would see it: a pipe whose
// far end a thread of ours reads into `text`, to be shown on failure. A pipe
// rather than a file, so that nothing is left behind however the program
// ends.
struct Unseen {
  HANDLE reader = nullptr;
  HANDLE thread = nullptr;
  std::string text;
};
Unseen unseen;

DWORD WINAPI read_unseen(void* /*unused*/) {
  char chunk[512];
  for (DWORD n; ReadFile(unseen.reader, chunk, sizeof chunk, &n, nullptr) && n > 0;) unseen.text.append(chunk, n);
  return 0;
}

// A window program can have a null handle here or one that leads nowhere; a file, a pipe or a
// console passes.
bool redirected(DWORD which) {
  HANDLE h = GetStdHandle(which);
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

// stderr into the pipe. A program started without a console (as Explorer
// starts it) has no standard handles, and its CRT marks stderr's descriptor
// as none (-2), a stream that freopen refuses: descriptor 2 is made anew
// and the stream pointed at it.
void capture_stderr() {
  HANDLE writer = nullptr;
  if (!CreatePipe(&unseen.reader, &writer, nullptr, 0)) return;
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(writer), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(writer);
  } else if (_dup2(fd, 2) == 0) {
    _close(fd);
    if (_fileno(stderr) != 2) stderr->_file = 2;
    // A process started meanwhile (Wine starts its desktop from the first
    // window) would hold the pipe open, and the reader never see its end:
    // it gets neither an inherited descriptor nor a standard handle.
    SetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(2)), HANDLE_FLAG_INHERIT, 0);
    SetStdHandle(STD_ERROR_HANDLE, nullptr);
    unseen.thread = CreateThread(nullptr, 0, read_unseen, nullptr, 0, nullptr);
    if (unseen.thread != nullptr) return;
    _close(2);
  } else {
    _close(fd);
  }
  CloseHandle(unseen.reader);
  unseen.reader = nullptr;
}

}  // namespace

void open_console_streams() {
  if (!redirected(STD_ERROR_HANDLE)) {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
      // The messages are UTF-8 (the manifest's code page): so the console
      // shows a folder's accents as they are.
      SetConsoleOutputCP(CP_UTF8);
      std::freopen("CONOUT$", "w", stdout);
      std::freopen("CONOUT$", "w", stderr);
    } else {
      capture_stderr();
    }
  }
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

int close_console_streams(int status) {
  if (unseen.thread == nullptr) return status;
  // The pipe's last writer closed: the thread reads to its end and stops.
  std::fflush(stderr);
  _close(2);
  WaitForSingleObject(unseen.thread, INFINITE);
  CloseHandle(unseen.thread);
  CloseHandle(unseen.reader);
  std::string text = status != 0 ? unseen.text : std::string();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty()) {
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    MessageBoxW(nullptr, wide.c_str(), L"ZENTHARAX", MB_OK | MB_ICONERROR);
  }
  return status;
}

#else

void open_console_streams() {}

int close_console_streams(int status) { return status; }

#endif
