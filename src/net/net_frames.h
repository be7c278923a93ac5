// The protocol between the game and its network helper, zentharax-net,
// over the helper's standard input and output. Each message is a frame: one
// header line, "KIND ID NUMBER... LENGTH...\n", then its parts back to back,
// each of the length its header gives. The kind fixes how many numbers and
// parts a frame has; every length is bounded, so neither side reads more
// than a bound from the other.
//
// The game asks ("get", "post", "stream"), the helper answers each request
// once, by its id ("reply" with the HTTP status, Retry-After and the body,
// or "failed" with why no reply came). A stream (a GET of Server-Sent
// Events) is answered by an "event" frame for each event as it comes, then
// by its reply or failure when it ends; "cancel" ends one early. Ids let
// requests overlap: a stream of recording lines and an event stream run
// beside a one-off request, their answers coming back as they arrive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class FrameKind { get, post, reply, failed, stream, event, cancel };

struct Frame {
  FrameKind kind = FrameKind::get;
  uint32_t id = 0;
  std::vector<int64_t> numbers;  // reply: the status, then Retry-After in s (-1: none)
  // get: URL; post: URL, body; reply: body; failed: why; stream: URL, the
  // Last-Event-ID to resume after ("" for none); event: its id, type, data
  std::vector<std::string> parts;
};

// Bounds on what a frame carries. A request's body is a kept game (a
// server takes 4 MB; the rest is the server's to refuse); an answer is the
// server's JSON, a few hundred bytes.
constexpr size_t kMaxUrlBytes = 8192;
constexpr size_t kMaxRequestBodyBytes = 64u << 20;
constexpr size_t kMaxAnswerBytes = 1u << 20;
constexpr size_t kMaxReasonBytes = 4096;
// An event's id and type, and its data (sse_events.h keeps to these).
constexpr size_t kMaxEventNameBytes = 256;
constexpr size_t kMaxEventDataBytes = 64 * 1024;

// The frame as bytes; its parts must lie within their bounds.
std::string frame_bytes(const Frame& frame);

// Cuts frames out of a byte stream as it comes, in any pieces.
class FrameReader {
 public:
  void add(std::string_view bytes) { pending_.append(bytes); }
  // The next whole frame, if one has come. A stream that breaks the
  // protocol (an unknown kind, a bad number, a part over its bound) sets
  // error() and yields nothing more.
  std::optional<Frame> next();
  const std::string& error() const { return error_; }

 private:
  std::string pending_;
  std::string error_;
};
