/*
 * Looks up a request's headers and parameters and decodes its query string, splitting it into
 * pairs before undoing the escapes.
 */
#include "http_message.h"

#include <strings.h>

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string_view HttpRequest::header(std::string_view name) const {
  for (const auto& [field, value] : headers) {
    if (field.size() == name.size() && strncasecmp(field.data(), name.data(), name.size()) == 0) return value;
  }
  return {};
}

// The view points into query, so it lasts only as long as the request is unchanged; a parameter
// given without a value yields "", not nullopt.
std::optional<std::string_view> HttpRequest::param(std::string_view name) const {
  auto it = query.find(name);
  if (it == query.end()) return std::nullopt;
  return it->second;
}

std::string url_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
      // "%2F" gives 2 * 16 + 15 = 47, a '/'; the two digits are then skipped.
      out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::map<std::string, std::string, std::less<>> parse_query(std::string_view query) {
  std::map<std::string, std::string, std::less<>> params;
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    // Decoded only after the split, so an escaped %26 or %3D stays part of the name or value.
    std::string name = url_decoded(pair.substr(0, eq));
    std::string value = eq == std::string_view::npos ? std::string() : url_decoded(pair.substr(eq + 1));
    params.try_emplace(std::move(name), std::move(value));
  }
  return params;
}
