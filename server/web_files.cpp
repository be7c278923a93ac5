#include "web_files.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string type_of(const std::filesystem::path& path) {
  static const std::map<std::string, std::string> kTypes = {{".html", "text/html; charset=utf-8"},
                                                            {".js", "text/javascript"},
                                                            {".mjs", "text/javascript"},
                                                            {".wasm", "application/wasm"},
                                                            {".css", "text/css"},
                                                            {".png", "image/png"},
                                                            {".ico", "image/x-icon"},
                                                            {".svg", "image/svg+xml"},
                                                            {".txt", "text/plain; charset=utf-8"},
                                                            {".json", "application/json"}};
  auto it = kTypes.find(path.extension().string());
  return it == kTypes.end() ? "application/octet-stream" : it->second;
}

}  // namespace

WebFiles::WebFiles(const std::string& dir) {
  if (dir.empty()) return;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream body;
    body << in.rdbuf();
    if (!in) throw std::runtime_error(entry.path().string() + ": cannot be read");
    files_[entry.path().filename().string()] = {type_of(entry.path()), body.str()};
  }
  if (error) throw std::runtime_error(dir + ": cannot be read: " + error.message());
}

const WebFile* WebFiles::find(const std::string& name) const {
  auto it = files_.find(name.empty() ? "index.html" : name);
  return it == files_.end() ? nullptr : &it->second;
}
