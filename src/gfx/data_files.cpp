#include "gfx/data_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/executable_dir.h"
#include "platform/file_names.h"
#include "platform/input_file.h"

std::vector<std::string> data_search_dirs(const DataPlaces& places) {
  std::vector<std::string> dirs{"."};
  auto add = [&dirs](const std::string& dir) {
    // Directories are compared as spelled, and a repeat keeps its earlier, higher-priority place.
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
  };
  if (!places.exe_dir.empty()) {
    std::filesystem::path exe_dir = fs_path(places.exe_dir);
    add(places.exe_dir);
    if (!places.data_from_exe_dir.empty()) {
      // Normalising works on the text alone: /opt/zx/bin becomes /opt/zx/share/zentharax without a
      // look at the disk.
      add((exe_dir / "../share/zentharax").lexically_normal().string());
      add((exe_dir / places.data_from_exe_dir).lexically_normal().string());
    }
  }
  if (!places.installed_dir.empty()) add(places.installed_dir);
  return dirs;
}

std::vector<std::string> data_search_dirs() {
  return data_search_dirs({executable_dir(), ZX_DATA_FROM_BIN_DIR, ZX_DATA_DIR});
}

std::string data_file_in(const std::string& dir, const std::string& name) {
  return dir == "." ? name : path_in(dir, name);
}

std::string find_data_file(const std::string& name, const std::vector<std::string>& dirs) {
  for (const auto& dir : dirs) {
    std::string path = data_file_in(dir, name);
    std::error_code error;
    // With the error code passed in, a path that cannot be examined does not throw; it counts as
    // absent and the search goes on.
    if (std::filesystem::exists(std::filesystem::symlink_status(fs_path(path), error))) return path;
  }
  return "";
}

std::optional<FileError> read_data_file(const std::string& name, const std::vector<std::string>& dirs, DataFile& file) {
  file = {find_data_file(name, dirs), ""};
  if (file.path.empty()) {
    file.path = name;
    std::string where;
    // The directories ".", "/a" and "/b" read as "the working directory, /a or /b".
    for (size_t i = 0; i < dirs.size(); ++i) {
      where += i == 0 ? "" : (i + 1 == dirs.size() ? " or " : ", ");
      where += dirs[i] == "." ? "the working directory" : dirs[i];
    }
    return FileError{0, "not found in " + where};
  }
  InputFile opened;
  std::string why;
  if (!open_input_file(file.path, kDataFileMaxBytes, opened, why)) return FileError{0, "cannot be read: " + why};
  char chunk[4096];
  size_t got;
  // Bounded however the file grows while it is read.
  while (static_cast<int64_t>(file.text.size()) <= kDataFileMaxBytes &&
         (got = std::fread(chunk, 1, sizeof chunk, opened.file)) > 0) {
    // The limit is tested before each chunk, so text can pass it by up to 4096 bytes; the size
    // test after the loop relies on that excess.
    file.text.append(chunk, got);
  }
  bool failed = std::ferror(opened.file);
  // Saved before fclose, which may change errno.
  int read_errno = errno;
  std::fclose(opened.file);
  if (failed) return FileError{0, std::string("cannot be read: ") + std::strerror(read_errno)};
  if (static_cast<int64_t>(file.text.size()) > kDataFileMaxBytes) {
    return FileError{0, "cannot be read: grew larger than " + size_in_words(kDataFileMaxBytes)};
  }
  return std::nullopt;
}

DataFileReport KeptDataFile::parsed(std::vector<uint8_t>& data) const {
  DataFile file;
  if (auto error = read_data_file(name_, data_search_dirs(), file)) return {file.path, {error, {}}};
  // The parser gets no size, so bytes_ must cover all it writes; what it leaves unwritten stays 0.
  data.assign(bytes_, 0);
  return {file.path, parse_(file.text, data.data())};
}

DataFileReport KeptDataFile::read() {
  std::vector<uint8_t> data;
  DataFileReport report = parsed(data);
  if (report.outcome.error) {
    // A failed read also drops what an earlier one kept.
    kept_.reset();
  } else {
    kept_ = std::move(data);
  }
  return report;
}

DataFileReport KeptDataFile::check() const {
  std::vector<uint8_t> data;
  DataFileReport report = parsed(data);
  report.outcome.warning.reset();
  return report;
}

void KeptDataFile::take(uint8_t* into) {
  // Past this line kept_ holds a value, either from before or from the read() made here.
  if (!kept_ && read().outcome.error) return;
  std::copy(kept_->begin(), kept_->end(), into);
  kept_.reset();
}

std::optional<FileError> only_blank_lines_follow(LineReader& lines, const char* needed) {
  while (auto line = lines.next()) {
    // Counting '\r' as blank lets empty lines with Windows line ends pass.
    if (line->find_first_not_of(" \t\r") == std::string_view::npos) continue;
    std::string shown(line->substr(0, 20));
    for (char& c : shown) c = (c >= 32 && c < 127) ? c : '?';
    return FileError{lines.number(), std::string("only blank lines may follow the ") + needed +
                                         " the file needs, this one has '" + shown +
                                         (line->size() > 20 ? "...'" : "'")};
  }
  return std::nullopt;
}

std::string shown_char(char ch) {
  // Unsigned first, so that byte 0xE9 prints as \xE9 and not as a negative number.
  auto byte = static_cast<unsigned char>(ch);
  if (byte >= 32 && byte < 127) return std::string("'") + ch + "'";
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\x%02X", byte);
  return hex;
}
