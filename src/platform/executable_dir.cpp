#include "platform/executable_dir.h"

#include <filesystem>
#include <system_error>

std::string executable_dir() {
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? "" : exe.parent_path().string();
}
