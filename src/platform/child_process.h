// A helper program the game runs, talking to it over pipes: what the game
// writes is the helper's standard input, what the helper writes to its
// standard output the game reads.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class ChildProcess {
 public:
  // The file name of the program called name on this system ("name.exe").
  static std::string program_file(const std::string& name);
  // Runs the program at path; nullptr, with why, if it cannot run.
  static std::unique_ptr<ChildProcess> start(const std::string& path, std::string& why);
  // Closes the helper's input if still open, and waits for it to end.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // All of bytes to the helper; false once it is gone.
  bool write_all(std::string_view bytes);
  // Waits for output and reads what has come, up to size bytes; 0 once the
  // helper has closed its output or ended.
  size_t read_some(char* buffer, size_t size);
  // The end of the helper's input: it finishes and ends.
  void close_input();

  struct Handles;
  explicit ChildProcess(std::unique_ptr<Handles> handles);

 private:
  std::unique_ptr<Handles> handles_;
};
