// Reading the game's text files: the replay, the score table and the two
// data files share one way of cutting a text into lines and a line into
// fields, one number parser, and one kind of error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What is wrong with a file, or worth a word about it: the line (1 is the
// first, 0 the file as a whole) and what.
struct FileError {
  int line = 0;
  std::string what;
};

// "PATH:LINE: WHAT", or "PATH: WHAT" for the file as a whole.
std::string located(const std::string& path, const FileError& error);

// A text's lines, one at a time, each without its '\n'. A last line without
// a line end still counts; cut() tells of it.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : rest_(text) {}
  std::optional<std::string_view> next();
  int number() const { return number_; }  // of the line last returned
  bool cut() const { return cut_; }       // the line last returned had no line end

 private:
  std::string_view rest_;
  int number_ = 0;
  bool cut_ = false;
};

// The fields of a line: the runs of characters between spaces (a run of
// spaces is one separator; leading and trailing ones are dropped).
std::vector<std::string_view> split_fields(std::string_view line);

// A decimal number within [low, high]: at most 10 digits and nothing else,
// after a '-' only where low is below 0.
std::optional<int64_t> parse_number(std::string_view text, int64_t low, int64_t high);

// A piece of a line for a message: its first 40 characters in quotes, each
// one that does not print as '?', and "..." if there was more.
std::string quote(std::string_view text);
