#include "web_files.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// The kinds of file a browser build is made of; nothing else in the
// directory (a build tree's own files: CMakeCache.txt,
// compile_commands.json) is served.
const std::map<std::string, std::string>& types() {
  static const std::map<std::string, std::string> kTypes = {{".html", "text/html; charset=utf-8"},
                                                            {".js", "text/javascript"},
                                                            {".mjs", "text/javascript"},
                                                            {".wasm", "application/wasm"},
                                                            {".css", "text/css"},
                                                            {".webmanifest", "application/manifest+json"},
                                                            {".png", "image/png"},
                                                            {".ico", "image/x-icon"},
                                                            {".svg", "image/svg+xml"},
                                                            {".data", "application/octet-stream"}};
  return kTypes;
}

// The page names the board of the server that serves it, at this server's
// root; a static host serves the tag empty, and the page there asks none.
std::string with_board_named(std::string page) {
  const std::string empty = R"(<meta name="zentharax-board" content="">)";
  auto at = page.find(empty);
  if (at != std::string::npos) page.replace(at, empty.size(), R"(<meta name="zentharax-board" content="/">)");
  return page;
}

}  // namespace

WebFiles::WebFiles(const std::string& dir) {
  if (dir.empty()) return;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    auto type = types().find(entry.path().extension().string());
    if (!entry.is_regular_file() || type == types().end()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream body;
    body << in.rdbuf();
    if (!in) throw std::runtime_error(entry.path().string() + ": cannot be read");
    std::string name = entry.path().filename().string();
    std::string content = name == "index.html" ? with_board_named(body.str()) : body.str();
    files_[name] = {type->second, std::make_shared<const std::string>(std::move(content))};
  }
  if (error) throw std::runtime_error(dir + ": cannot be read: " + error.message());
}

const WebFile* WebFiles::find(const std::string& name) const {
  auto it = files_.find(name.empty() ? "index.html" : name);
  return it == files_.end() ? nullptr : &it->second;
}
