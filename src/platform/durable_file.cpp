/*
 * Replaces a file's contents by writing a temporary neighbour, syncing it and renaming it over the
 * old name, and makes processes take turns through a lock on a file. In write_file_atomically the
 * order is fixed: contents to disk, then rename, then directory sync. Between sync and rename the
 * two names sit in shared buffers, from which put_written_file_in_place can do the rename in its
 * place. Temporaries carry the process id in their name, which lets a later run tell abandoned
 * ones from those still in use.
 */
#include "platform/durable_file.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "platform/file_names.h"
#include "platform/process_id.h"

namespace {

// Between two tries at a lock another process holds.
constexpr std::chrono::milliseconds kLockRetry{20};

// The flush matters as much as the write: fwrite may only fill the stream's buffer, so a full disk
// can first show at fflush, and sync_file reaches only what has left that buffer.
bool write_all(std::FILE* out, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

#ifdef _WIN32
bool sync_file(std::FILE* out) { return _commit(_fileno(out)) == 0; }
bool replace(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
// Nothing to do here: MOVEFILE_WRITE_THROUGH already makes the move wait until it is on disk.
void sync_directory(const std::string&) {}
#else
bool sync_file(std::FILE* out) { return fsync(fileno(out)) == 0; }
bool replace(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }
// The rename itself lasts a power cut only once the directory is synced.
void sync_directory(const std::string& path) {
  // A bare file name has an empty parent, which stands for the current directory.
  std::string dir = std::filesystem::path(path).parent_path().string();
  int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}
#endif

}  // namespace

// On success the caller owns the stream, and fclose also closes the descriptor under it. When the
// name is taken, errno is EEXIST, which create_temporary_beside relies on to tell a leftover from
// other failures.
std::FILE* create_new_file(const std::string& path, std::string& why) {
#ifdef _WIN32
  // CREATE_NEW: never an existing name, a link included; shared for delete,
  // so that it can be renamed into place while it is written.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // CreateFileA reports through GetLastError, so its error is translated into the errno value
    // that callers test.
    errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? EEXIST : EACCES;
    why = errno == EEXIST ? "something is already there" : "cannot be created (error " + std::to_string(error) + ")";
    return nullptr;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  // Until this call succeeds the handle must be closed by itself; afterwards the descriptor owns
  // it, and _close is enough.
  if (fd < 0) {
    CloseHandle(h);
    why = std::strerror(errno);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) _close(fd);
#else
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = errno == EEXIST ? "something is already there" : std::strerror(errno);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) close(fd);
#endif
  if (file == nullptr) why = std::strerror(errno);
  return file;
}

std::FILE* create_temporary_beside(const std::string& path, std::string& temporary, std::string& why) {
  temporary = path + std::string(kTemporaryMark) + std::to_string(process_id());
  std::FILE* out = create_new_file(temporary, why);
  if (out == nullptr && errno == EEXIST) {
    // Left by a process of the same id that was killed: this one's now.
    std::remove(temporary.c_str());
    out = create_new_file(temporary, why);
  }
  return out;
}

// For "saves/a.dat" the prefix is "a.dat.tmp-", so "a.dat.tmp-4711" gives the id "4711" and is
// removed only if process 4711 cannot be running.
void remove_abandoned_temporaries(const std::string& path) {
  std::filesystem::path name = fs_path(path);
  std::filesystem::path dir = name.parent_path().empty() ? std::filesystem::path(".") : name.parent_path();
  std::string prefix = name.filename().string() + std::string(kTemporaryMark);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    std::string file = entry.path().filename().string();
    if (!file.starts_with(prefix)) continue;
    std::string id = file.substr(prefix.size());
    // Nine digits at most keep std::stoi within int (999999999 fits), and requiring digits alone
    // spares names such as "a.dat.tmp-12.bak".
    if (id.empty() || id.size() > 9 || id.find_first_not_of("0123456789") != std::string::npos) continue;
    if (process_may_run(std::stoi(id))) continue;
    // A file or a link, never a directory someone made with that name.
    auto status = entry.symlink_status(error);
    if (std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status)) {
      std::filesystem::remove(entry.path(), error);
    }
  }
}

bool replace_file(const std::string& from, const std::string& to, std::string& why) {
  if (replace(from, to)) return true;
  why = std::strerror(errno);
  return false;
}

namespace {

// The file written whole and waiting for its rename, for
// put_written_file_in_place: plain buffers a signal handler may read, and
// the serial number of the write they hold (0: none), set once they do.
constexpr size_t kMostWaitingPath = 4096;
char waiting_from[kMostWaitingPath];
char waiting_to[kMostWaitingPath];
std::atomic<uint64_t> waiting_write{0};
uint64_t writes = 0;
std::mutex waiting_lock;  // one write waits for its rename at a time

// The number goes to 0 before the buffers change and gets a new value after, so a reader that
// finds the same nonzero number before and after its copy has one write's names. The caller must
// hold waiting_lock, as the buffers and the counter are shared.
void wait_for_rename(const std::string& from, const std::string& to) {
  waiting_write = 0;
  // A name of 4095 characters still fits with its terminator. A longer one leaves the number at 0:
  // write_file_atomically still renames it, but put_written_file_in_place won't.
  if (from.size() >= kMostWaitingPath || to.size() >= kMostWaitingPath) return;
  std::memcpy(waiting_from, from.c_str(), from.size() + 1);
  std::memcpy(waiting_to, to.c_str(), to.size() + 1);
  waiting_write = ++writes;
}

}  // namespace

void put_written_file_in_place() {
  uint64_t write = waiting_write;
  if (write == 0) return;
  char from[kMostWaitingPath];
  char to[kMostWaitingPath];
  std::memcpy(from, waiting_from, sizeof from);
  std::memcpy(to, waiting_to, sizeof to);
  // Changed while copied: the write went on meanwhile, and these are not its names.
  if (waiting_write != write) return;
  from[kMostWaitingPath - 1] = to[kMostWaitingPath - 1] = '\0';
  replace(from, to);
}

bool write_file_atomically(const std::string& path, std::string_view text, std::string& why) {
  std::string temporary;
  std::FILE* out = create_temporary_beside(path, temporary, why);
  if (out == nullptr) return false;
  // Synced before the rename, or a power cut could leave the new name on contents that never
  // reached the disk.
  bool written = write_all(out, text) && sync_file(out);
  int error = errno;
  // fclose runs whatever happened before, but its error counts only if nothing failed earlier, so
  // the first cause is the one reported.
  if (std::fclose(out) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written) {
    std::lock_guard<std::mutex> hold(waiting_lock);
    wait_for_rename(temporary, path);
    if (!replace(temporary, path)) {
      written = false;
      error = errno;
    }
    // Cleared whether or not the rename worked, before the lock is released, so these names are
    // not offered again.
    waiting_write = 0;
  }
  if (!written) {
    std::remove(temporary.c_str());
    why = std::strerror(error);
    return false;
  }
  // The new file is already in place, so a directory that cannot be synced does not turn the
  // result into a failure.
  sync_directory(path);
  return true;
}

#ifdef _WIN32

FileLock::~FileLock() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

FileLock::Outcome FileLock::lock(const std::string& path, std::chrono::milliseconds wait, std::string& why) {
  // The reparse point itself, if the name is a link: never its target.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    why = "cannot be opened (error " + std::to_string(GetLastError()) + ")";
    return failed;
  }
  auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    OVERLAPPED at{};
    // Locks one byte at offset 0, the zeroed OVERLAPPED giving the offset. It fails at once
    // instead of blocking, so that the loop can keep to the deadline.
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) break;
    DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= deadline) {
      why = error == ERROR_LOCK_VIOLATION ? "held by another process"
                                          : "cannot be locked (error " + std::to_string(error) + ")";
      CloseHandle(h);
      return error == ERROR_LOCK_VIOLATION ? busy : failed;
    }
    std::this_thread::sleep_for(kLockRetry);
  }
  handle_ = h;
  return locked;
}

#else

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);  // and with it the lock
}

// At least one try is made, even with a wait of 0. With 50 ms, tries come at roughly 0, 20, 40 and
// 60 ms, and the last returns busy, so the wait can overrun by about one retry.
FileLock::Outcome FileLock::lock(const std::string& path, std::chrono::milliseconds wait, std::string& why) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = errno == ELOOP ? "a symlink, which the lock file never is: remove it" : std::strerror(errno);
    return failed;
  }
  auto deadline = std::chrono::steady_clock::now() + wait;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // A signal interrupted the call, which says nothing about the holder: try again at once.
    if (errno == EINTR) continue;
    // Kept because building the message and closing the descriptor may change errno before the
    // outcome is chosen.
    int error = errno;
    if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      why = error == EWOULDBLOCK ? "held by another process" : std::strerror(error);
      close(fd);
      return error == EWOULDBLOCK ? busy : failed;
    }
    std::this_thread::sleep_for(kLockRetry);
  }
  // Stored only once locked, so the destructor has nothing to close after busy or failed.
  fd_ = fd;
  return locked;
}

#endif
