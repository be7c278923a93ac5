// Files that are whole or not there: written through a temporary file in the
// same directory, synced, and renamed over the old one, so a kill or a full
// disk at any moment leaves the old file or the new one, never a mix. And a
// lock that two processes writing the same files take in turn.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

// The temporary files' mark: NAME.tmp-PID.
constexpr std::string_view kTemporaryMark = ".tmp-";

// Writes text to path; on failure says why in a few words, and path is as
// it was.
bool write_file_atomically(const std::string& path, std::string_view text, std::string& why);

// Puts in place the file a write_file_atomically has written whole and
// synced but not yet renamed, if one is waiting for that: for an exit that
// cannot wait for the write to end. Safe in a signal handler.
void put_written_file_in_place();

// Creates path for writing only if nothing has that name, a symlink
// included, so that no link sends the write elsewhere; nullptr with why
// otherwise. The file may be renamed while it is open.
std::FILE* create_new_file(const std::string& path, std::string& why);

// A new temporary file beside path (its name in temporary), for a file that
// is put in place by replace_file once it holds what it should.
std::FILE* create_temporary_beside(const std::string& path, std::string& temporary, std::string& why);

// Removes the temporary files beside path (path's NAME.tmp-PID) left by
// processes killed before they put them in place: those of a process that
// no longer runs. Those of a run still going stay.
void remove_abandoned_temporaries(const std::string& path);

// Renames from over to, a symlink at to replaced, not followed.
bool replace_file(const std::string& from, const std::string& to, std::string& why);

// Held from lock() until destroyed.
class FileLock {
 public:
  enum Outcome { locked, busy, failed };
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();
  // Waits up to wait for another holder: busy if it still holds the lock
  // then. The lock file is never reached through a symlink.
  Outcome lock(const std::string& path, std::chrono::milliseconds wait, std::string& why);

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};
