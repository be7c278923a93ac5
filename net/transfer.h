// One HTTP request made by the system's own client: libcurl on Linux
// (curl_transfer.cpp), WinHTTP on Windows (winhttp_transfer.cpp). Both keep
// the same bounds, so a server behaves the same to the game on either.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

struct TransferAnswer {
  long status = 0;        // 0: no reply came
  long retry_after = -1;  // s, when the server gave a number of seconds
  std::string body;
  std::string failure;  // why no reply came
};

// A connection within this, the whole request within the other.
constexpr std::chrono::seconds kConnectBound{10};
constexpr std::chrono::seconds kRequestBound{60};
// Headers past this end the request: no server of ours sends a tenth of it.
constexpr size_t kMaxHeaderBytes = 64 * 1024;

// Once a process, before any transfer.
void start_transfers();
// GET url, or POST body to it as text/plain. Redirects are not followed.
TransferAnswer transfer(bool post, const std::string& url, const std::string& body);

// A stream stays open while its server sends, be it only the comments that
// say it is alive (every 15 s); this long without a byte ends it.
constexpr std::chrono::seconds kStreamIdleBound{45};

// Where a stream's body goes as it comes.
class StreamSink {
 public:
  virtual ~StreamSink() = default;
  // A piece of the body of a 200 answer; false ends the stream (a bound
  // passed, the game gone), failure() saying why.
  virtual bool take(std::string_view piece) = 0;
  // Asked between reads: the game gave up on the stream.
  virtual bool cancelled() = 0;
  virtual std::string failure() = 0;
};

// GET url as text/event-stream, with Last-Event-ID if last_event_id is not
// empty; a 200 answer's body goes to sink as it comes, until the server
// ends it, the sink refuses, or the game cancels. Another status's body is
// the answer's, as for transfer().
TransferAnswer stream_transfer(const std::string& url, const std::string& last_event_id, StreamSink& sink);

// The pieces both clients share.
// Keeps a reply's body up to the answer's bound; false once past it.
bool take_body(TransferAnswer& answer, std::string_view piece);
std::string body_too_long();
// Retry-After as delta seconds; -1 for anything else (a date, junk).
long retry_after_seconds(std::string_view value);
std::string user_agent();
