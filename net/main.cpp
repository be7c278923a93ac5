// zentharax-net: the game's HTTP client, a program of its own so that the
// game itself never loads a network or TLS library. The game runs it when a
// network command needs it and speaks frames (src/net/net_frames.h) over its
// standard input and output; each request is made on a thread of its own and
// answered once, by its id, a stream's events coming before its answer as
// they arrive. The end of its input ends it at once, requests in flight or
// not.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>

#include "net/net_frames.h"
#include "net/sse_events.h"
#include "transfer.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include <cerrno>
#endif

namespace {

// Requests at once: a one-off request beside the streams of a game in play.
constexpr int kMaxInFlight = 8;

std::mutex output_mutex;
std::atomic<int> in_flight{0};
// The streams open, each with whether the game gave up on it: no more
// than the requests in flight.
std::mutex streams_mutex;
std::map<uint32_t, bool> open_streams;

// Standard input and output as raw bytes on either system, without the C
// library's buffering, which would hold a short frame back.
size_t read_input(char* buffer, size_t size) {
#ifdef _WIN32
  DWORD got = 0;
  if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, static_cast<DWORD>(size), &got, nullptr)) return 0;
  return got;
#else
  for (;;) {
    ssize_t got = read(STDIN_FILENO, buffer, size);
    if (got < 0 && errno == EINTR) continue;
    return got < 0 ? 0 : static_cast<size_t>(got);
  }
#endif
}

void write_output(const std::string& bytes) {
  std::lock_guard lock(output_mutex);
  std::string_view rest = bytes;
  while (!rest.empty()) {
#ifdef _WIN32
    DWORD written = 0;
    if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr))
      std::_Exit(1);
#else
    ssize_t written = write(STDOUT_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) std::_Exit(1);  // the game is gone
#endif
    rest.remove_prefix(static_cast<size_t>(written));
  }
}

// A stream's body read as events, each sent to the game as it comes.
class EventFrames : public StreamSink {
 public:
  explicit EventFrames(uint32_t id) : id_(id) {}
  bool take(std::string_view piece) override {
    return parser_.add(piece, [this](SseEvent&& event) {
      write_output(frame_bytes({FrameKind::event, id_, {}, {event.id, event.type, event.data}}));
    });
  }
  bool cancelled() override {
    std::lock_guard lock(streams_mutex);
    auto open = open_streams.find(id_);
    return open != open_streams.end() && open->second;
  }
  std::string failure() override { return cancelled() ? "cancelled" : parser_.error(); }

 private:
  uint32_t id_;
  SseParser parser_;
};

void answer(const Frame& request) {
  bool post = request.kind == FrameKind::post;
  TransferAnswer got;
  if (request.kind == FrameKind::stream) {
    EventFrames events(request.id);
    got = stream_transfer(request.parts[0], request.parts[1], events);
    std::lock_guard lock(streams_mutex);
    open_streams.erase(request.id);
  } else {
    got = transfer(post, request.parts[0], post ? request.parts[1] : std::string());
  }
  Frame out;
  out.id = request.id;
  if (got.status != 0) {
    out.kind = FrameKind::reply;
    out.numbers = {got.status, got.retry_after};
    out.parts = {std::move(got.body)};
  } else {
    out.kind = FrameKind::failed;
    out.parts = {std::move(got.failure)};
  }
  write_output(frame_bytes(out));
  --in_flight;
}

}  // namespace

int main() {
  start_transfers();
  FrameReader frames;
  static char buffer[1 << 16];
  while (size_t got = read_input(buffer, sizeof buffer)) {
    frames.add(std::string_view(buffer, got));
    while (auto frame = frames.next()) {
      if (frame->kind == FrameKind::cancel) {
        std::lock_guard lock(streams_mutex);
        if (auto open = open_streams.find(frame->id); open != open_streams.end()) open->second = true;
        continue;
      }
      if (frame->kind != FrameKind::get && frame->kind != FrameKind::post && frame->kind != FrameKind::stream) {
        write_output(frame_bytes({FrameKind::failed, frame->id, {}, {"the helper makes requests, it answers none"}}));
        continue;
      }
      if (in_flight >= kMaxInFlight) {
        write_output(frame_bytes({FrameKind::failed, frame->id, {}, {"too many requests at once"}}));
        continue;
      }
      ++in_flight;
      if (frame->kind == FrameKind::stream) {
        std::lock_guard lock(streams_mutex);
        open_streams[frame->id] = false;
      }
      std::thread(answer, std::move(*frame)).detach();
    }
    if (!frames.error().empty()) {
      write_output(frame_bytes({FrameKind::failed, 0, {}, {"the game broke the protocol: " + frames.error()}}));
      return 1;
    }
  }
  // The game has closed our input: it wants nothing more.
  std::fflush(stdout);
  std::_Exit(0);
}
