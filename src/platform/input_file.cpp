#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Why open failed, told apart where the name is a symlink: one that points
// nowhere is named as such rather than as a missing file.
std::string open_failure(const std::string& path, int error) {
  if (error == ELOOP) return "a symlink loop";
  struct stat link;
  if (error == ENOENT && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char target[4096];
    ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    target[length > 0 ? length : 0] = '\0';
    return std::string("a symlink to '") + target + "', which does not exist";
  }
  return std::strerror(error);
}

}  // namespace

std::string size_in_words(int64_t bytes) {
  if (bytes >= (1 << 30) && bytes % (1 << 30) == 0) return std::to_string(bytes >> 30) + " GB";
  if (bytes >= (1 << 20) && bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  return std::to_string(bytes) + " bytes";
}

bool open_input_file(const std::string& path, int64_t max_bytes, InputFile& opened, std::string& why) {
  // Non-blocking, so that opening a FIFO returns at once; fstat then says
  // what the name really is.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = open_failure(path, errno);
    return false;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    why = std::string(kind_of(info.st_mode)) + ", not a regular file";
  } else if (info.st_size > max_bytes) {
    why = "larger than " + size_in_words(max_bytes) + " (" + std::to_string(info.st_size) + " bytes)";
  } else if ((opened.file = fdopen(fd, "rb")) == nullptr) {
    why = std::strerror(errno);
  } else {
    opened.size = info.st_size;
    return true;
  }
  close(fd);
  return false;
}
