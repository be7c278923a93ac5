#include "platform/data_directory.h"

#include <cstdlib>
#include <filesystem>

std::string data_directory() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && std::filesystem::path(xdg).is_absolute()) return std::string(xdg) + "/zentharax";
#ifdef _WIN32
  const char* app_data = std::getenv("APPDATA");
  if (app_data != nullptr && *app_data != '\0') return std::string(app_data) + "/zentharax";
#endif
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return "";
  return std::string(home) + "/.local/share/zentharax";
}
