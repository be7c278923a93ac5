// The game's one way onto the network. The HTTP client itself is a program
// of its own, zentharax-net (libcurl on Linux, WinHTTP on Windows), which
// the game runs only when a network command needs it: playing never loads
// a network or TLS library, and whatever a server sends is read by a
// process that holds nothing of the game's. The two speak frames
// (net_frames.h) over the helper's pipes.
//
// Requests never wait on the network, nor on the helper: send() queues one
// for the helper and returns its id; next() takes answers as they come, in any order, without
// waiting if asked so, which is what a game in play needs (a stream of its
// recording, retried from the last line the server acknowledged). A
// command-line tool waits for one answer with exchange().
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

class ChildProcess;
struct Frame;

struct NetRequest {
  bool post = false;  // else a GET
  std::string url;    // http:// or https://
  std::string body;   // a POST's, sent as text/plain
};

struct NetEvent {
  std::string id;  // the stream's last event id
  std::string type;
  std::string data;
};

struct NetAnswer {
  uint32_t id = 0;
  long status = 0;        // the HTTP status; 0 when no reply came
  long retry_after = -1;  // s, if the server said
  std::string body;       // the reply's body, at most kMaxAnswerBytes
  std::string failure;    // why no reply came
  // One event of a stream still open: its end is another answer, later.
  std::optional<NetEvent> event;
};

class NetClient {
 public:
  // Runs the helper; nullptr, with why, if it cannot be found or run.
  static std::unique_ptr<NetClient> start(std::string& why);
  explicit NetClient(std::unique_ptr<ChildProcess> helper);
  ~NetClient();
  NetClient(const NetClient&) = delete;
  NetClient& operator=(const NetClient&) = delete;

  // The request's id; its answer comes through next() or exchange().
  uint32_t send(const NetRequest& request);
  // A GET of Server-Sent Events at url, resumed after last_event_id if not
  // empty: each event comes through next() as it arrives, then the answer
  // that ends the stream.
  uint32_t stream(const std::string& url, const std::string& last_event_id);
  // Gives up on a request, a stream above all: nothing more of it comes.
  void cancel(uint32_t id);
  // The next answer to any request, waiting up to wait for one (zero: only
  // what has come); none if none came.
  std::optional<NetAnswer> next(std::chrono::milliseconds wait);
  // Sends the request and waits for its own answer. The helper ends every
  // request within its deadlines; past them this gives a failure.
  NetAnswer exchange(const NetRequest& request);

 private:
  void read_answers();
  void write_requests();
  std::optional<NetAnswer> take_locked(std::optional<uint32_t> id);
  uint32_t queue_locked(const Frame& frame);

  std::unique_ptr<ChildProcess> helper_;
  std::mutex mutex_;
  std::condition_variable answered_;
  std::deque<NetAnswer> answers_;
  std::set<uint32_t> awaited_;  // sent, not yet answered
  std::string ended_;           // why the helper can answer no more, once it cannot
  uint32_t last_id_ = 0;
  std::deque<std::string> outgoing_;  // frames for the helper, in order
  std::condition_variable to_send_;
  bool closing_ = false;
  std::thread reader_;
  std::thread writer_;
};

// Where the helper lies: beside the game, else where the game's install puts
// it (helpers_from_exe_dir, relative to the game's directory); "" if in
// neither.
std::string find_net_helper(const std::string& exe_dir, const std::string& helpers_from_exe_dir);
