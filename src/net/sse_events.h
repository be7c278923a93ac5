// Server-Sent Events (the text/event-stream format) read as the bytes come,
// in any pieces: "field: value" lines, an empty line ending each event.
// Lines end in CRLF, LF or CR; lines that begin with ':' are comments; an
// event's data lines are joined with LF; an id stays the last event id
// until another replaces it, also on events without data, which are not
// handed out. Every line and event is bounded: a stream that passes a
// bound is ended with why.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "net/net_frames.h"

struct SseEvent {
  std::string id;    // the last event id, as the stream set it
  std::string type;  // "message" unless the event named one
  std::string data;
};

// An event's data, id and type within what a frame carries; a line holds
// a field's name beside them.
constexpr size_t kMaxSseLineBytes = kMaxEventDataBytes + 64;

class SseParser {
 public:
  // Reads bytes, handing each whole event to take; false once the stream
  // has broken a bound (error() says which), and nothing more is read.
  bool add(std::string_view bytes, const std::function<void(SseEvent&&)>& take);
  const std::string& error() const { return error_; }

 private:
  bool end_line(const std::function<void(SseEvent&&)>& take);

  std::string line_;
  std::string data_;
  std::string type_;
  std::string last_id_;
  bool data_seen_ = false;
  bool after_cr_ = false;   // a CR ended the last line: an LF next is part of it
  size_t bom_checked_ = 0;  // bytes of the stream's start compared with a byte-order mark
  std::string error_;
};
