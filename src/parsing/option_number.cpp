/*
 * Wraps parse_number so that a malformed value and one out of range give the same message; error
 * is left untouched on success.
 */
#include "parsing/option_number.h"

#include "parsing/line_reader.h"

std::optional<int64_t> option_number(std::string_view option, std::string_view text, int64_t low, int64_t high,
                                     std::string& error) {
  std::optional<int64_t> value = parse_number(text, low, high);
  if (!value) {
    error = std::string(option) + ": expected a whole number from " + std::to_string(low) + " to " +
            std::to_string(high) + ", not " + quote(text);
  }
  return value;
}
