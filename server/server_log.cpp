#include "server_log.h"

#include <cstdio>

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7f || c == '\\' || c == '"') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

void log_line(std::string line, int fd) {
  if (fd < 0) return;
  line += '\n';
  ssize_t written = ::write(fd, line.data(), line.size());
  static_cast<void>(written);  // a log that cannot be written is no reason to stop serving
}
