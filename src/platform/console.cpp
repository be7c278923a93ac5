/*
 * Finds a place for the program's messages at start-up and settles them at exit.
 * open_console_streams leaves a redirected stderr alone, else borrows the parent's console, else
 * sends stderr to a temporary file and keeps its name in unseen_path. close_console_streams takes
 * a non-empty unseen_path as the sign that the messages went unseen, so the two calls belong in
 * that order.
 */
#include "platform/console.h"

#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Where stderr goes when nobody would see it, to be shown on failure.
std::wstring unseen_path;

// A window program can have a null handle here or one that leads nowhere; a file, a pipe or a
// console passes.
bool redirected(DWORD which) {
  HANDLE h = GetStdHandle(which);
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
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
      wchar_t dir[MAX_PATH + 1], file[MAX_PATH + 1];
      // Opened for reading too, since close_console_streams reads the text back through stderr
      // itself.
      if (GetTempPathW(MAX_PATH + 1, dir) && GetTempFileNameW(dir, L"zx", 0, file) && _wfreopen(file, L"w+", stderr)) {
        unseen_path = file;
      }
    }
  }
  // Set after the streams are reopened, so that the mode applies to the new files.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

int close_console_streams(int status) {
  if (unseen_path.empty()) return status;
  std::fflush(stderr);
  std::string text;
  if (status != 0 && std::fseek(stderr, 0, SEEK_SET) == 0) {
    char chunk[512];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, stderr)) > 0;) text.append(chunk, n);
  }
  std::fclose(stderr);
  // Deleted only after the fclose above: Windows refuses while the stream holds the file open.
  DeleteFileW(unseen_path.c_str());
  while (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty()) {
    // The first call, with no buffer, only counts the wide characters; the second fills the string
    // made to that size.
    std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        static_cast<int>(wide.size()));
    MessageBoxW(nullptr, wide.c_str(), L"ZENTHARAX", MB_OK | MB_ICONERROR);
  }
  return status;
}

#else

void open_console_streams() {}

int close_console_streams(int status) { return status; }

#endif
