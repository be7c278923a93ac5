// Finding and reading the game's two data files. What is wrong with one is
// handed back to the program, which reports it and stops.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/line_reader.h"

// What a parser makes of a file's text: an error stops the program, a
// warning is printed and the game goes on.
struct ParseOutcome {
  std::optional<FileError> error;
  std::optional<FileError> warning;
};

// What reading a data file came to, with its path for the messages.
struct DataFileReport {
  std::string path;
  ParseOutcome outcome;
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

// Reads the whole of the first `name` found in dirs into file; on failure
// (there is none, or it is not a regular file of at most kDataFileMaxBytes,
// or it cannot be read) says why, of the file as a whole, with file.path the
// one found (name itself when none is).
std::optional<FileError> read_data_file(const std::string& name, const std::vector<std::string>& dirs, DataFile& file);

// After the lines a file needs (what they are, for the message), only
// blank lines may follow: the first other one is the problem.
std::optional<FileError> only_blank_lines_follow(LineReader& lines, const char* needed);

// A data file read and checked ahead of its use, kept until the set-up
// takes it, so that a bad one stops the program before anything starts.
class KeptDataFile {
 public:
  using Parser = ParseOutcome (*)(std::string_view text, uint8_t* into);
  KeptDataFile(const char* name, size_t bytes, Parser parse) : name_(name), bytes_(bytes), parse_(parse) {}

  // Reads and parses the file now and keeps what it holds, unless there is
  // an error.
  DataFileReport read();
  // Reads and parses the file and keeps nothing; a warning is left out, for
  // read() to give.
  DataFileReport check() const;
  // Copies what read() kept into into, once. With nothing kept, reads the
  // file first; a file with an error then leaves into as it was (the
  // program reads, and stops on, a bad file before any set-up).
  void take(uint8_t* into);

 private:
  DataFileReport parsed(std::vector<uint8_t>& data) const;

  const char* name_;
  size_t bytes_;
  Parser parse_;
  std::optional<std::vector<uint8_t>> kept_;
};

// A character for a message: itself if printable, else \xNN.
std::string shown_char(char ch);
