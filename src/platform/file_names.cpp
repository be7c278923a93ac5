#include "platform/file_names.h"

std::filesystem::path fs_path(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}
