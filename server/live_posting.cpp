/*
 * Makes a new live game's key, splits a posted body into its key and checked lines, and writes the
 * score into a header. Reading stops at the first broken rule and says so in fault, so a caller
 * looks at fault before it uses lines, which by then may hold those read earlier. Nothing is kept
 * between calls.
 */
#include "live_posting.h"

#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>

#include "parsing/line_reader.h"
#include "replay/replay_file.h"

std::string make_live_key() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("the system's random source failed");
  static const char kHex[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    // High half first: a byte of 0xa7 adds "a7", so 16 bytes make 32 digits.
    key += kHex[b >> 4];
    key += kHex[b & 15];
  }
  return key;
}

namespace {

// What a line tells of the polls: a flush line and the final line close
// every poll up to their count.
LiveLine read_line(std::string_view text) {
  LiveLine line{std::string(text)};
  std::vector<std::string_view> fields = split_fields(text);
  if (fields.size() >= 2 && (fields[0] == "flush" || fields[0] == "final")) {
    // A count that does not parse leaves the line as plain text: it is still kept, but closes no
    // polls and does not count as final.
    if (std::optional<int64_t> polls = parse_number(fields[1], 0, kReplayMostPolls)) {
      line.reach = static_cast<int32_t>(*polls);
      line.final = fields[0] == "final";
    }
  }
  return line;
}

}  // namespace

PostedLines read_posted_lines(std::string_view body) {
  PostedLines posted;
  // No line end: all of it is the key (none at all for an empty body).
  size_t key_end = std::min(body.find('\n'), body.size());
  posted.key = std::string(body.substr(0, key_end));
  // Without a line end key_end is already the body's size; the bound keeps substr from starting
  // past the end, where it throws.
  std::string_view rest = body.substr(std::min(key_end + 1, body.size()));
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    if (end == std::string_view::npos) {
      // The count of lines read so far is this line's index, from 0 after the key.
      posted.fault = "line " + std::to_string(posted.lines.size()) + " of the request has no line end";
      return posted;
    }
    std::string_view text = rest.substr(0, end);
    if (text.size() > kMaxLiveLineBytes) {
      posted.fault = "line " + std::to_string(posted.lines.size()) + " of the request is longer than " +
                     std::to_string(kMaxLiveLineBytes) + " bytes, which no game's line is";
      return posted;
    }
    for (char c : text) {
      if (c < 32 || c > 126) {
        posted.fault = "line " + std::to_string(posted.lines.size()) + " of the request is not printable ASCII";
        return posted;
      }
    }
    if (!posted.lines.empty() && posted.lines.back().final) {
      posted.fault = "a line follows the final line";
      return posted;
    }
    posted.lines.push_back(read_line(text));
    rest.remove_prefix(end + 1);
  }
  return posted;
}

std::optional<std::string> header_with_score(std::string_view header, int32_t score) {
  constexpr std::string_view kUnscored = " score=0";
  size_t at = header.find(kUnscored);
  while (at != std::string_view::npos) {
    size_t after = at + kUnscored.size();
    // The field has to end here: in " score=07" the match is only a beginning, and the search goes
    // on behind it.
    if (after == header.size() || header[after] == ' ') {
      return std::string(header.substr(0, at)) + " score=" + std::to_string(score) + std::string(header.substr(after));
    }
    at = header.find(kUnscored, after);
  }
  return std::nullopt;
}
