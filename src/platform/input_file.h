// Opening a file the game reads. Only a regular file, or a symlink to one, of
// at most a given size is opened, and without blocking: a FIFO, a device or a
// directory named by mistake is refused with the reason, instead of hanging
// the game or reading until memory runs out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct InputFile {
  std::FILE* file = nullptr;  // the caller's to close
  int64_t size = 0;           // in bytes, when it was opened
};

// Opens path for reading if it is a regular file of at most max_bytes; else
// returns false and says why in a few words ("a FIFO, not a regular file").
bool open_input_file(const std::string& path, int64_t max_bytes, InputFile& opened, std::string& why);

// "1 MB", "1 GB" or a count of bytes, for messages about a bound.
std::string size_in_words(int64_t bytes);
