/*
 * Goes through char8_t, which std::filesystem reads as UTF-8 on every system.
 */
#include "platform/file_names.h"

std::filesystem::path fs_path(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// An absolute name replaces dir instead of being added to it.
std::string path_in(const std::string& dir, const std::string& name) { return (fs_path(dir) / fs_path(name)).string(); }
