/*
 * Takes the first usable environment variable in a fixed order and adds the game's folder. It only
 * builds a name: nothing is created on disk.
 */
#include "platform/data_directory.h"

#include <cstdlib>
#include <filesystem>

#include "platform/file_names.h"

std::string data_directory() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative value is passed over, and the search goes on.
  if (xdg != nullptr && fs_path(xdg).is_absolute()) return path_in(xdg, "zentharax");
#ifdef _WIN32
  const char* app_data = std::getenv("APPDATA");
  if (app_data != nullptr && *app_data != '\0') return path_in(app_data, "zentharax");
#endif
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return "";
  return path_in(home, ".local/share/zentharax");
}
