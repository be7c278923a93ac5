/*
 * Screens a submission from its text alone, without replaying anything. A name is trimmed and
 * limited to printable ASCII, a body is judged by its last line, and the hash is taken over the
 * body's exact bytes. The functions share no state and can be called in any order.
 */
#include "submission.h"

#include <openssl/evp.h>

#include <charconv>

#include "verification.h"

std::optional<std::string> checked_name(std::string_view raw) {
  while (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
  while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
  if (raw.empty() || raw.size() > kMaxNameLength) return std::nullopt;
  for (char c : raw) {
    if (c < 32 || c > 126) return std::nullopt;
  }
  return std::string(raw);
}

std::string body_fault(std::string_view body) {
  if (body.empty()) return "an empty body: the replay of a kept game is expected";
  // The final line is the last, whole: "final POLLS state ... frame ...".
  if (body.back() != '\n') return "cut short: its last line has no end";
  // Dropping the closing newline lets rfind find the one before the last line; a body of one line
  // has none and is taken whole.
  std::string_view text = body.substr(0, body.size() - 1);
  size_t start = text.rfind('\n');
  std::string_view last = start == std::string_view::npos ? text : text.substr(start + 1);
  if (!last.starts_with("final ")) return "cut short: the replay does not end with its final line";
  // With no space after the count, find gives npos and substr takes the rest of the line.
  std::string_view count = last.substr(6, last.find(' ', 6) - 6);
  int64_t passes = 0;
  auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), passes);
  if (ec != std::errc() || end != count.data() + count.size()) return "a final line without a count of passes";
  if (passes > kMaxVerifiedPasses) {
    return "a game of " + std::to_string(passes) + " passes; at most " + std::to_string(kMaxVerifiedPasses) +
           " (10 hours) are taken";
  }
  return "";
}

std::string content_hash(std::string_view body) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(body.data(), body.size(), digest, &size, EVP_sha256(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}
