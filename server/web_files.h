// The browser build, read into memory at start-up: a request names one of
// the files found then, and never reaches a path on disk.
#pragma once

#include <map>
#include <memory>
#include <string>

// Each body is shared with the answers that send it.
struct WebFile {
  std::string content_type;
  std::shared_ptr<const std::string> body;
  // Compressed once at start-up; none where compressing saves little.
  std::shared_ptr<const std::string> gzip;
  std::shared_ptr<const std::string> brotli;
  std::string version;  // a digest of the body: the validator, and the v= of a versioned link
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
