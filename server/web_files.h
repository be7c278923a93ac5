// The browser build, read into memory at start-up: a request names one of
// the files found then, and never reaches a path on disk.
#pragma once

#include <map>
#include <memory>
#include <string>

struct WebFile {
  std::string content_type;
  std::shared_ptr<const std::string> body;  // shared with the answers that send it
};

class WebFiles {
 public:
  // The regular files directly in dir; an empty dir serves nothing.
  // Throws std::runtime_error if dir cannot be read.
  explicit WebFiles(const std::string& dir = "");
  const WebFile* find(const std::string& name) const;
  bool empty() const { return files_.empty(); }

 private:
  std::map<std::string, WebFile> files_;
};
