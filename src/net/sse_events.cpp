/*
 * Turns a byte stream into events in two steps: add() gathers bytes in line_ up to a line end, and
 * end_line() reads the line as a field or, if it is empty, closes the event. The state between
 * bytes is in members, so a piece may end anywhere, even between a CR and its LF. A broken bound
 * sets error_, after which add() refuses everything.
 */
#include "net/sse_events.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

bool SseParser::add(std::string_view bytes, const std::function<void(SseEvent&&)>& take) {
  if (!error_.empty()) return false;
  for (char c : bytes) {
    // One byte-order mark may open the stream; it is no part of its text.
    if (bom_checked_ < kByteOrderMark.size()) {
      if (c == kByteOrderMark[bom_checked_] && line_.size() == bom_checked_) {
        line_ += c;
        if (++bom_checked_ == kByteOrderMark.size()) line_.clear();
        continue;
      }
      // The first byte that differs settles that there is no mark; bytes matched before it stay in
      // line_ as text.
      bom_checked_ = kByteOrderMark.size();
    }
    if (after_cr_) {
      after_cr_ = false;
      if (c == '\n') continue;
    }
    if (c == '\r' || c == '\n') {
      after_cr_ = c == '\r';
      if (!end_line(take)) return false;
      continue;
    }
    if (line_.size() == kMaxSseLineBytes) {
      error_ = "an event stream's line is longer than " + std::to_string(kMaxSseLineBytes) + " bytes";
      return false;
    }
    line_ += c;
  }
  return true;
}

bool SseParser::end_line(const std::function<void(SseEvent&&)>& take) {
  std::string line;
  line.swap(line_);
  if (line.empty()) {
    // The flag decides, not data_: a lone "data:" line still makes an event, with empty data. The
    // type is dropped either way, while last_id_ carries over.
    if (data_seen_) {
      SseEvent event{last_id_, type_.empty() ? "message" : type_, std::move(data_)};
      take(std::move(event));
    }
    data_.clear();
    type_.clear();
    data_seen_ = false;
    return true;
  }
  if (line.starts_with(':')) return true;
  size_t colon = line.find(':');
  std::string_view name = std::string_view(line).substr(0, colon);
  std::string_view value;
  if (colon != std::string::npos) {
    value = std::string_view(line).substr(colon + 1);
    if (!value.empty() && value[0] == ' ') value.remove_prefix(1);
  }
  if (name == "data") {
    // The 1 is room for the joining LF and is counted for the first line too, so a single line can
    // bring at most 65535 bytes.
    if (data_.size() + value.size() + 1 > kMaxEventDataBytes) {
      error_ = "an event's data is longer than " + std::to_string(kMaxEventDataBytes) + " bytes";
      return false;
    }
    if (data_seen_) data_ += '\n';
    data_ += value;
    data_seen_ = true;
  } else if (name == "event" || name == "id") {
    if (value.size() > kMaxEventNameBytes) {
      error_ = "an event's " + std::string(name) + " is longer than " + std::to_string(kMaxEventNameBytes) + " bytes";
      return false;
    }
    // An id with a NUL in it is passed over, as browsers do.
    if (name == "event") {
      type_ = value;
    } else if (value.find('\0') == std::string_view::npos) {
      last_id_ = value;
    }
  }
  // Any other field (retry, or one of a later version) is passed over.
  return true;
}
