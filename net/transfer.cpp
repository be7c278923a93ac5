/*
 * Holds what both HTTP clients share: the bound on a reply's body, the reading of Retry-After, and
 * their common texts.
 */
#include "transfer.h"

#include "net/net_frames.h"
#include "parsing/line_reader.h"
#include "platform/input_file.h"

bool take_body(TransferAnswer& answer, std::string_view piece) {
  // Checked before appending, so a refused piece leaves the body as it was.
  if (answer.body.size() + piece.size() > kMaxAnswerBytes) return false;
  answer.body.append(piece);
  return true;
}

std::string body_too_long() {
  return "the server's answer is longer than " + size_in_words(static_cast<int64_t>(kMaxAnswerBytes)) +
         ", more than it ever sends";
}

long retry_after_seconds(std::string_view value) {
  size_t first = value.find_first_not_of(" \t");
  size_t last = value.find_last_not_of(" \t\r\n");
  // A blank value ends here, as substr throws when its start is npos.
  if (first == std::string_view::npos) return -1;
  auto seconds = parse_number(value.substr(first, last - first + 1), 0, 86400);
  return seconds ? static_cast<long>(*seconds) : -1;
}

std::string user_agent() { return "zentharax/" ZX_VERSION; }
