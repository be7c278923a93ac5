#include "platform/input_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <filesystem>
#include <system_error>

#include "platform/file_names.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

const char* kind_of(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return "a directory";
  if (S_ISFIFO(info.st_mode)) return "a FIFO";
  if (S_ISCHR(info.st_mode)) return "a character device";
#ifdef S_ISBLK
  if (S_ISBLK(info.st_mode)) return "a block device";
#endif
#ifdef S_ISSOCK
  if (S_ISSOCK(info.st_mode)) return "a socket";
#endif
  return "not a regular file";
}

#ifdef _WIN32

// No FIFOs or devices under a file name here, and symlinks are rare: the
// name's status says what it is before it is opened.
std::FILE* open_for_reading(const std::string& path, std::string& why) {
  std::error_code error;
  std::filesystem::path name = fs_path(path);
  auto status = std::filesystem::symlink_status(name, error);
  if (std::filesystem::is_symlink(status) && !std::filesystem::exists(std::filesystem::status(name, error))) {
    why = "a symlink that leads nowhere";
    return nullptr;
  }
  if (std::filesystem::is_directory(std::filesystem::status(name, error))) {
    why = "a directory, not a regular file";
    return nullptr;
  }
  // By its UTF-16 form, whatever the system's code page.
  std::FILE* file = _wfopen(name.c_str(), L"rb");
  if (file == nullptr) why = std::strerror(errno);
  return file;
}

#else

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

// Non-blocking, so that opening a FIFO returns at once; fstat then says
// what the name really is.
std::FILE* open_for_reading(const std::string& path, std::string& why) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = open_failure(path, errno);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    why = std::strerror(errno);
    close(fd);
  }
  return file;
}

#endif

}  // namespace

std::string size_in_words(int64_t bytes) {
  if (bytes >= (1 << 30) && bytes % (1 << 30) == 0) return std::to_string(bytes >> 30) + " GB";
  if (bytes >= (1 << 20) && bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  return std::to_string(bytes) + " bytes";
}

bool open_input_file(const std::string& path, int64_t max_bytes, InputFile& opened, std::string& why) {
  std::FILE* file = open_for_reading(path, why);
  if (file == nullptr) return false;
  struct stat info;
  if (fstat(fileno(file), &info) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    why = std::string(kind_of(info)) + ", not a regular file";
  } else if (info.st_size > max_bytes) {
    why = "larger than " + size_in_words(max_bytes) + " (" + std::to_string(info.st_size) + " bytes)";
  } else {
    opened.file = file;
    opened.size = info.st_size;
    return true;
  }
  std::fclose(file);
  return false;
}
