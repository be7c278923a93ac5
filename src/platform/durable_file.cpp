#include "platform/durable_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "platform/process_id.h"

namespace {

bool write_all(std::FILE* out, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

#ifdef _WIN32
bool sync_file(std::FILE* out) { return _commit(_fileno(out)) == 0; }
bool replace(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
void sync_directory(const std::string&) {}
#else
bool sync_file(std::FILE* out) { return fsync(fileno(out)) == 0; }
bool replace(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }
// The rename itself lasts a power cut only once the directory is synced.
void sync_directory(const std::string& path) {
  std::string dir = std::filesystem::path(path).parent_path().string();
  int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}
#endif

}  // namespace

bool write_file_atomically(const std::string& path, std::string_view text, std::string& why) {
  std::string temporary = path + std::string(kTemporaryMark) + std::to_string(process_id());
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (out == nullptr) {
    why = std::strerror(errno);
    return false;
  }
  bool written = write_all(out, text) && sync_file(out);
  int error = errno;
  if (std::fclose(out) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && !replace(temporary, path)) {
    written = false;
    error = errno;
  }
  if (!written) {
    std::remove(temporary.c_str());
    why = std::strerror(error);
    return false;
  }
  sync_directory(path);
  return true;
}

#ifdef _WIN32

FileLock::~FileLock() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

bool FileLock::lock(const std::string& path, std::string& why) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    why = "cannot be opened (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  OVERLAPPED at{};
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
    why = "cannot be locked (error " + std::to_string(GetLastError()) + ")";
    CloseHandle(h);
    return false;
  }
  handle_ = h;
  return true;
}

#else

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);  // and with it the lock
}

bool FileLock::lock(const std::string& path, std::string& why) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  while (flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    why = std::strerror(errno);
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

#endif
