// Files that are whole or not there: written through a temporary file in the
// same directory, synced, and renamed over the old one, so a kill or a full
// disk at any moment leaves the old file or the new one, never a mix. And a
// lock that two processes writing the same files take in turn.
#pragma once

#include <string>
#include <string_view>

// The temporary files' mark: NAME.tmp-PID.
constexpr std::string_view kTemporaryMark = ".tmp-";

// Writes text to path; on failure says why in a few words, and path is as
// it was.
bool write_file_atomically(const std::string& path, std::string_view text, std::string& why);

// Held from lock() until destroyed; lock() waits for another holder.
class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();
  bool lock(const std::string& path, std::string& why);

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};
