// Small data files made on the spot: sprite-sheet and font texts in the
// game's formats, and a scratch directory to put files in.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gfx/data_files.h"

// The first name found in dirs, read whole; a failure to read it fails the
// test.
inline DataFile read_or_fail(const std::string& name, const std::vector<std::string>& dirs) {
  DataFile file;
  if (auto error = read_data_file(name, dirs, file)) ADD_FAILURE() << located(file.path, *error);
  return file;
}

// Why the first name found in dirs cannot be read, as the program says it
// ("PATH: WHAT"); "" when it is read.
inline std::string read_failure(const std::string& name, const std::vector<std::string>& dirs) {
  DataFile file;
  auto error = read_data_file(name, dirs, file);
  return error ? located(file.path, *error) : "";
}

// The text of a whole sprite file whose pixel (sprite, row, column) is the
// character pixel(s, r, c).
inline std::string sheet_text(const std::function<char(int, int, int)>& pixel) {
  std::string text;
  for (int s = 0; s < 40; ++s) {
    for (int r = 0; r < 16; ++r) {
      text += "xxxx";
      for (int c = 0; c < 16; ++c) text += pixel(s, r, c);
      text += '\n';
    }
    text += "-- separator\n";
  }
  return text;
}

// The text of a font file whose glyph line for code ch is "  " + rows(ch).
inline std::string font_text(const std::function<std::string(int)>& rows) {
  std::string text;
  for (int ch = 32; ch < 128; ++ch) text += "  " + rows(ch) + "\n";
  return text;
}

// The lines of a text, so a test can break one of them.
inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

inline std::string joined_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// A fresh directory under the system's temporary directory, removed after.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zx-data-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
    return (path_ / name).string();
  }

 private:
  std::filesystem::path path_;
};

// Runs in dir for the test's length, then goes back.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};
