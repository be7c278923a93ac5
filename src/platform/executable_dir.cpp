/*
 * Asks the system for the running program's path and returns its parent directory: from
 * GetModuleFileNameW on Windows, elsewhere from the link /proc/self/exe.
 */
#include "platform/executable_dir.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

std::string executable_dir() {
#ifdef _WIN32
  // Long paths included: grow the buffer until the name fits.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return "";
    // A name that does not fit is cut and the full buffer size returned, so only a smaller length
    // proves it whole. The buffer grows from 260 to 520, 1040 and so on.
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(name.size() * 2);
  }
  return std::filesystem::path(name).parent_path().string();
#else
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? "" : exe.parent_path().string();
#endif
}
