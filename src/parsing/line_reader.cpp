/*
 * Cuts text into lines and fields, parses bounded numbers and words error messages. Lines and
 * fields are views into the caller's text, which must outlive them.
 */
#include "parsing/line_reader.h"

#include <algorithm>
#include <charconv>

std::string located(const std::string& path, const FileError& error) {
  return (error.line > 0 ? path + ":" + std::to_string(error.line) : path) + ": " + error.what;
}

std::optional<std::string_view> LineReader::next() {
  // Text ending in '\n' yields no extra empty line: "a\n" is one line, and number_ then stays at
  // 1.
  if (rest_.empty()) return std::nullopt;
  size_t end = rest_.find('\n');
  cut_ = end == std::string_view::npos;
  std::string_view line = rest_.substr(0, end);
  rest_ = cut_ ? std::string_view{} : rest_.substr(end + 1);
  ++number_;
  return line;
}

std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while ((i = line.find_first_not_of(' ', i)) != std::string_view::npos) {
    // The last field has no space after it, so find gives npos and min brings that back to the
    // line's end.
    size_t end = std::min(line.find(' ', i), line.size());
    fields.push_back(line.substr(i, end - i));
    i = end;
  }
  return fields;
}

std::optional<int64_t> parse_number(std::string_view text, int64_t low, int64_t high) {
  std::string_view digits = low < 0 && !text.empty() && text[0] == '-' ? text.substr(1) : text;
  // Ten digits always fit in 64 bits, so the conversion cannot overflow; leading zeros count
  // towards the ten.
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  int64_t value = 0;
  // Converts text, not digits, so that an accepted '-' takes effect.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

std::string quote(std::string_view text) {
  constexpr size_t kShown = 40;
  std::string shown;
  for (char c : text.substr(0, kShown)) shown += (c >= 32 && c < 127) ? c : '?';
  return "'" + shown + (text.size() > kShown ? "...'" : "'");
}
