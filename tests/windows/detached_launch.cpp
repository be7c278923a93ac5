// Starts a program as Explorer does when a player double-clicks it, for
// console_test.sh:
//   detached_launch EXE [ARGS...]
// The program gets no console to attach to and no standard handles (the
// launcher gives up its own first, so nothing is passed down), in the
// working directory of the launcher. Each message box the program shows is
// printed ("box TITLE: TEXT", its lines joined by " / ") and answered with
// OK, as a player would. Exits with the program's status once it ends.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// One argument quoted the way CommandLineToArgvW reads it back.
std::wstring quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

struct Found {
  DWORD process_id;
  HWND box;
};

// A message box is a dialog (class #32770) of the program's own.
BOOL CALLBACK find_box(HWND window, LPARAM param) {
  auto* found = reinterpret_cast<Found*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t class_name[16] = L"";
  GetClassNameW(window, class_name, 16);
  if (owner != found->process_id || std::wstring(class_name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
  found->box = window;
  return FALSE;
}

std::wstring text_of(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The box's message: the text of its static control that has any.
BOOL CALLBACK find_message(HWND child, LPARAM param) {
  wchar_t class_name[16] = L"";
  GetClassNameW(child, class_name, 16);
  std::wstring text = text_of(child);
  if (std::wstring(class_name) != L"Static" || text.empty()) return TRUE;
  *reinterpret_cast<std::wstring*>(param) = text;
  return FALSE;
}

void print_utf8(const std::wstring& text) {
  std::string utf8(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                                           nullptr, 0, nullptr, nullptr)),
                   '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(),
                      static_cast<int>(utf8.size()), nullptr, nullptr);
  std::fputs(utf8.c_str(), stdout);
}

void answer_box(HWND box) {
  std::wstring message;
  EnumChildWindows(box, find_message, reinterpret_cast<LPARAM>(&message));
  for (size_t at; (at = message.find(L"\r\n")) != std::wstring::npos;) message.replace(at, 2, L" / ");
  for (size_t at; (at = message.find(L'\n')) != std::wstring::npos;) message.replace(at, 1, L" / ");
  print_utf8(L"box " + text_of(box) + L": " + message + L"\n");
  std::fflush(stdout);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fputs("usage: detached_launch EXE [ARGS...]\n", stderr);
    return 2;
  }
  _setmode(_fileno(stdout), _O_BINARY);  // LF line ends, as the game's
  std::wstring command_line;
  for (int i = 1; i < argc; ++i) command_line += (i > 1 ? L" " : L"") + quoted(argv[i]);

  FreeConsole();
  SetStdHandle(STD_INPUT_HANDLE, nullptr);
  SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
  SetStdHandle(STD_ERROR_HANDLE, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(argv[1], command_line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                      &startup, &process)) {
    return 3;
  }
  HWND answered = nullptr;
  while (WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
    Found found = {process.dwProcessId, nullptr};
    EnumWindows(find_box, reinterpret_cast<LPARAM>(&found));
    // Each box once: it may take a moment to go after its OK.
    if (found.box != nullptr && found.box != answered) {
      answer_box(found.box);
      answered = found.box;
    }
  }
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
