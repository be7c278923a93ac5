// Finding and reading the game's two data files, and stopping with one clear
// line on standard error when one is missing or malformed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What is wrong with a data file, or worth a word about it. Line 0 means the
// file as a whole; lines count from 1.
struct DataFileProblem {
  int line;
  std::string what;
};

// What a parser makes of a file's text: an error stops the program, a
// warning is printed and the game goes on.
struct ParseOutcome {
  std::optional<DataFileProblem> error;
  std::optional<DataFileProblem> warning;
};

// The game's data files, by name, and the most a data file may hold.
inline constexpr const char* kSpriteFile = "des.txt";
inline constexpr const char* kFontFile = "charset.txt";
inline constexpr const char* kDataFileNames[] = {kSpriteFile, kFontFile};
inline constexpr int64_t kDataFileMaxBytes = int64_t{1} << 20;

struct DataFile {
  std::string path;  // as found, for messages
  std::string text;
};

// Where an installed copy keeps its data, seen from its executable. A
// program whose data lies only beside it (the Windows game's one folder)
// has both data directories "".
struct DataPlaces {
  std::string exe_dir;            // the executable's directory, "" if unknown
  std::string data_from_exe_dir;  // the data directory relative to it, as configured
  std::string installed_dir;      // the configured data directory itself
};

// The working directory, the executable's directory, <that>/../share/zentharax
// and the configured data directory relative to it (so a tree installed with
// any prefix, or moved, finds its data), then the configured data directory;
// each once, in that order, and those not configured left out.
std::vector<std::string> data_search_dirs(const DataPlaces& places);

// The same for this program as built and run.
std::vector<std::string> data_search_dirs();

// dir/name with the system's separator; name itself for the working
// directory, ".".
std::string data_file_in(const std::string& dir, const std::string& name);

// The first of dirs/name that exists, as a name: a symlink counts even if it
// leads nowhere, so that it is reported rather than passed over ("" when
// none does). The working directory is given as "." and its files by their
// bare name.
std::string find_data_file(const std::string& name, const std::vector<std::string>& dirs);

// Reads the whole of the first `name` found in dirs. Stops the program if
// there is none, or it is not a regular file of at most kDataFileMaxBytes,
// or it cannot be read.
DataFile read_data_file(const std::string& name, const std::vector<std::string>& dirs = data_search_dirs());

// "path:line: what" on standard error, then exit status 1.
[[noreturn]] void stop_on_bad_data_file(const std::string& path, const DataFileProblem& problem);

// "path:line: warning: what" on standard error.
void warn_about_data_file(const std::string& path, const DataFileProblem& problem);

// A file's text line by line, as fgets hands it over but without the line
// end. A last line without a line end still counts.
class DataFileLines {
 public:
  explicit DataFileLines(std::string_view text) : rest_(text) {}
  std::optional<std::string_view> next();
  int number() const { return number_; }  // of the line last returned

 private:
  std::string_view rest_;
  int number_ = 0;
};

// After the lines a file needs (what they are, for the message), only
// blank lines may follow: the first other one is the problem.
std::optional<DataFileProblem> only_blank_lines_follow(DataFileLines& lines, const char* needed);

// A data file read and checked ahead of its use, kept until the set-up
// takes it, so that a bad one stops the program before anything starts.
class KeptDataFile {
 public:
  using Parser = ParseOutcome (*)(std::string_view text, uint8_t* into);
  KeptDataFile(const char* name, size_t bytes, Parser parse) : name_(name), bytes_(bytes), parse_(parse) {}

  // Reads and parses the file now: an error stops the program, a warning is
  // printed.
  void read();
  // Reads and parses the file and keeps nothing: an error stops the program,
  // a warning waits for read().
  void check() const;
  // Copies what read() kept into into, once; with nothing kept, reads the
  // file first.
  void take(uint8_t* into);

 private:
  const char* name_;
  size_t bytes_;
  Parser parse_;
  // The file read and parsed now; an error stops the program.
  std::vector<uint8_t> parsed(bool warn) const;

  std::optional<std::vector<uint8_t>> kept_;
};

// A character for a message: itself if printable, else \xNN.
std::string shown_char(char ch);
