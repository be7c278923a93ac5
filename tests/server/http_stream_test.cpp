// Answers that stay open, against the connections alone: a handler of the
// test's own, raw sockets as clients (a client that stops reading, goes
// half-way or resets is one only a socket can play).
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "http_server.h"

namespace {

using Clock = std::chrono::steady_clock;
// The longest any wait here may take before it counts as a failure. Waits end as soon as their
// condition holds, so a generous value costs time only when something is broken.
constexpr auto kPatience = std::chrono::seconds(15);

// One event in the text/event-stream form: field lines, then a blank line that ends it. The number
// stands in both fields, so a lost, doubled or misplaced event shows in a plain comparison.
std::string event(int i) { return "id: " + std::to_string(i) + "\ndata: line " + std::to_string(i) + "\n\n"; }

// Emits count numbered events, each with a wake from a thread of its own,
// then ends (or, endless, waits on). What the connection did to it is kept.
class NumberedEvents : public HttpStream {
 public:
  // With ends false the stream stays open after its last event, until the connection closes it.
  NumberedEvents(int count, bool ends) : count_(count), ends_(ends) {}
  ~NumberedEvents() override {
    // The producer uses this object, so it must finish before the members go; a std::thread
    // destroyed while still joinable would also end the program. A stream that was never opened
    // has no thread to join.
    if (producer_.joinable()) producer_.join();
  }
  NumberedEvents(const NumberedEvents&) = delete;
  NumberedEvents& operator=(const NumberedEvents&) = delete;

  void open(std::function<void()> wake) override {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
    ++opens_;
    // Started with mutex_ held, so the producer waits at its first lock until open() is done. One
    // stream is for one opening: assigning over a thread that is still joinable would end the
    // program.
    producer_ = std::thread([this] {
      for (int i = 0; i < count_; ++i) {
        std::function<void()> wake_now;
        {
          std::lock_guard produced(mutex_);
          pending_ += event(i);
          ++made_;
          // Copied under the lock and called after it is released. A wake that led straight into
          // take() or close() would otherwise lock mutex_ twice on one thread.
          wake_now = wake_;
        }
        wake_now();
      }
    });
    changed_.notify_all();
  }
  std::string take(bool& ended) override {
    std::lock_guard lock(mutex_);
    ++takes_;
    // Everything made so far goes out in one piece, so wakes and takes need not pair up: ten wakes
    // may be met by one take, and a later take may find nothing.
    std::string out = std::move(pending_);
    // A moved-from string may hold anything, so it is emptied explicitly before the producer
    // appends to it again.
    pending_.clear();
    // A line that begins with a colon is a comment in the event format: bytes on the wire that are
    // no event.
    if (out.empty() && keep_alive_) out = ":\n\n";
    // The producer appends an event and counts it under one lock, so once all are counted the last
    // one is in this piece or an earlier one. The end can therefore not overtake an event.
    ended = ends_ && made_ == count_;
    changed_.notify_all();
    return out;
  }
  void close() override {
    std::function<void()> wake;
    {
      std::lock_guard lock(mutex_);
      ++closes_;
      // Empty if the stream was closed without having been opened, as after a HEAD request, hence
      // the check below.
      wake = wake_;
      changed_.notify_all();
    }
    // A stream that wakes after close (against the rules) does no harm.
    if (wake) {
      for (int i = 0; i < 100; ++i) wake();
    }
  }

  void comment_when_idle() {
    std::lock_guard lock(mutex_);
    keep_alive_ = true;
  }
  // True once the condition on (opens, takes, closes) holds, within kPatience.
  bool wait_for(const std::function<bool(int, int, int)>& done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return done(opens_, takes_, closes_); });
  }
  int closes() {
    std::lock_guard lock(mutex_);
    return closes_;
  }
  int opens() {
    std::lock_guard lock(mutex_);
    return opens_;
  }

 private:
  const int count_;
  const bool ends_;
  // Guards all the fields below except producer_, as the server's threads, the producer and the
  // test all reach them. changed_ is notified whenever one of the three counts changes.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> wake_;
  std::thread producer_;
  std::string pending_;
  bool keep_alive_ = false;
  int made_ = 0;
  int opens_ = 0;
  int takes_ = 0;
  int closes_ = 0;
};

// Endless: each take hands a big piece (piece k all of letter 'a' + k % 26)
// and asks for the next at once, as a stream far ahead of its client would.
class Flood : public HttpStream {
 public:
  // Under 16 KB: a write of it has the request deadline alone.
  static constexpr size_t kPiece = 8 * 1024;
  void open(std::function<void()> wake) override {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
    wake_();
  }
  std::string take(bool& ended) override {
    ended = false;
    std::function<void()> wake;
    char letter = 0;
    {
      std::lock_guard lock(mutex_);
      // The piece's number, bytes taken so far over piece size, picks its letter: piece 0 is all
      // 'a', piece 25 all 'z', piece 26 'a' again. pieces() builds the expected text by the same
      // rule.
      letter = static_cast<char>('a' + taken_ / kPiece % 26);
      taken_ += kPiece;
      wake = wake_;
    }
    // Asks for the next piece before this one is even returned, so the server always has a wake
    // outstanding. Only its own restraint keeps it from taking without end while the client is
    // slow.
    wake();
    return std::string(kPiece, letter);
  }
  static std::string pieces(size_t count) {
    std::string all;
    for (size_t k = 0; k < count; ++k) all += std::string(kPiece, static_cast<char>('a' + k % 26));
    return all;
  }
  void close() override {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }
  bool wait_closed() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return closed_; });
  }
  size_t taken() {
    std::lock_guard lock(mutex_);
    return taken_;
  }
  bool closed() {
    std::lock_guard lock(mutex_);
    return closed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> wake_;
  size_t taken_ = 0;
  bool closed_ = false;
};

// /events answers with the stream the test made; anything else "hello".
class StreamRoutes : public HttpHandler {
 public:
  // make is called anew for each request to /events, on the thread that answers it. A test that
  // collects the streams in a list therefore needs a lock around it.
  explicit StreamRoutes(std::function<std::shared_ptr<HttpStream>()> make) : make_(std::move(make)) {}
  // No response from here means that the request goes on to answer().
  std::optional<HttpResponse> admit(const HttpRequest&) override { return std::nullopt; }
  HttpResponse answer(const HttpRequest& request) override {
    if (request.path != "/events") return {200, "text/plain", "hello"};
    HttpResponse r(200, "text/event-stream", "");
    r.set("Cache-Control", "no-cache");
    r.stream = make_();
    return r;
  }
  HttpResponse refusal(int status, const std::string& why) override { return {status, "text/plain", why}; }

 private:
  std::function<std::shared_ptr<HttpStream>()> make_;
};

// A server running on a thread of its own for as long as this object lives. It refers to the
// handler without owning it, so the tests declare their routes first and the handler outlives the
// server.
class Serving {
 public:
  Serving(HttpHandler& handler, const std::function<void(HttpSettings&)>& adjust = {}) {
    HttpSettings s;
    s.port = 0;
    s.threads = 2;
    s.log_fd = -1;
    // Runs after the defaults are set, so a test can override any of them, the number of threads
    // included.
    if (adjust) adjust(s);
    server_ = std::make_unique<HttpServer>(s, handler);
    std::string error;
    // Bound before the thread starts: with port 0 the system picks a free port, which port() can
    // tell as soon as the constructor returns, and a failure is thrown to the test itself.
    if (!server_->bind(error)) throw std::runtime_error(error);
    thread_ = std::thread([this] { server_->run(); });
  }
  ~Serving() { stop(); }
  Serving(const Serving&) = delete;
  Serving& operator=(const Serving&) = delete;
  int port() const { return server_->port(); }
  void stop() {
    // A second call does nothing, so a test may stop the server early and leave the destructor to
    // call this again.
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
  }

 private:
  std::unique_ptr<HttpServer> server_;
  std::thread thread_;
};

class RawClient {
 public:
  // receive_buffer: a small one makes a client that stops reading fill up soon.
  explicit RawClient(int port, int receive_buffer = 0) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Set before connect(), because the receive window is agreed on while the connection is being
    // made.
    if (receive_buffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) throw std::runtime_error("no connection");
  }
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  void send(const std::string& text) const {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; the SIGPIPE sent otherwise
    // would end the whole test program. The requests are short, so a partial write counts as a
    // failure too.
    if (::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
      throw std::runtime_error("send failed");
    }
  }
  void get(const std::string& path, const std::string& version = "1.1") const {
    send("GET " + path + " HTTP/" + version + "\r\nHost: x\r\n\r\n");
  }
  // Reads until the server closes or done holds on what came, within
  // kPatience; false if the time ran out first.
  bool read_until(const std::function<bool(const std::string&)>& done) {
    auto deadline = Clock::now() + kPatience;
    while (!ended_ && !done(got_)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      // A time-out or an interrupted poll goes back to the top, where the time left is worked out
      // again, so repeated interruptions cannot stretch the wait.
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char bytes[65536];
      ssize_t n = recv(fd_, bytes, sizeof bytes, 0);
      // A reset by the server counts as an end just like an orderly close; which of the two it was
      // is not kept.
      if (n <= 0) {
        ended_ = true;
      } else {
        got_.append(bytes, static_cast<size_t>(n));
      }
    }
    return true;
  }
  bool read_to_end() {
    return read_until([](const std::string&) { return false; }) && ended_;
  }
  // Ends only the sending side: the server reads an end of input, while this client could still
  // receive.
  void half_close() const { shutdown(fd_, SHUT_WR); }
  void reset() {
    // Lingering for 0 s makes close() drop the connection with a reset instead of the usual
    // orderly end.
    linger now{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    ::close(fd_);
    // The number may be given to another socket at once; without -1 the destructor would close
    // that one.
    fd_ = -1;
  }
  void close() {
    ::close(fd_);
    fd_ = -1;
  }
  const std::string& got() const { return got_; }
  bool ended() const { return ended_; }

 private:
  int fd_ = -1;
  std::string got_;
  bool ended_ = false;
};

// The 2 keeps the line end of the last header, so a search for a whole line with its "\r\n" finds
// a header in any place, the last included.
std::string head_of(const std::string& answer) { return answer.substr(0, answer.find("\r\n\r\n") + 2); }
std::string after_head(const std::string& answer) {
  size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? "" : answer.substr(end + 4);
}

struct Unchunked {
  std::string body;
  bool last = false;  // the last chunk came
};
// The chunks' bytes as far as they are whole; nullopt if the framing is wrong.
std::optional<Unchunked> unchunked(const std::string& framed) {
  // Traced on "5\\r\\nhello\\r\\n0\\r\\n\\r\\n": the size line ends at 1, the size is 5, and the
  // chunk needs 1 + 2 + 5 + 2 = 10 bytes. "hello" is kept and reading goes on at 10, where size 0
  // marks the end.
  Unchunked out;
  size_t at = 0;
  while (at < framed.size()) {
    size_t line = framed.find("\r\n", at);
    // Bytes that stop in the middle of a chunk are no error: the chunks that are whole are
    // returned with last still false. Tests that look at an open stream rely on this.
    if (line == std::string::npos) return out;
    size_t size = 0;
    try {
      size = std::stoul(framed.substr(at, line - at), nullptr, 16);
    } catch (const std::exception&) {
      return std::nullopt;
    }
    if (framed.size() < line + 2 + size + 2) return out;
    if (framed.compare(line + 2 + size, 2, "\r\n") != 0) return std::nullopt;
    if (size == 0) {
      out.last = true;
      // After the last chunk only its blank line may follow; a byte too few or too many is wrong
      // framing.
      return line + 4 == framed.size() ? std::optional(out) : std::nullopt;
    }
    out.body.append(framed, line + 2, size);
    at = line + 2 + size + 2;
  }
  return out;
}

std::string all_events(int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += event(i);
  return all;
}

struct VersionCase {
  const char* version;
  bool chunked;  // else the body runs to the connection's close
};

class HttpStreamVersions : public testing::TestWithParam<VersionCase> {};

TEST_P(HttpStreamVersions, EventsArriveInOrderAndWholeThenTheEndClosesTheConnection) {
  constexpr int kEvents = 300;
  // Shared with the server, so the counts can still be read after the connection has let go of the
  // stream.
  auto stream = std::make_shared<NumberedEvents>(kEvents, true);
  StreamRoutes routes([&] { return stream; });
  // No poll in time: a wake that is lost shows as a stream that stalls.
  Serving serving(routes, [](HttpSettings& s) { s.stream_poll_seconds = 600; });
  RawClient client(serving.port());
  client.get("/events", GetParam().version);
  ASSERT_TRUE(client.read_to_end()) << "the stream did not end";

  std::string head = head_of(client.got());
  EXPECT_EQ(head.substr(0, 12), std::string("HTTP/") + GetParam().version + " 200") << head;
  EXPECT_NE(head.find("Content-Type: text/event-stream\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("Cache-Control: no-cache\r\n"), std::string::npos) << head;
  // The length is not known when the head is sent, so the body's end must be told by chunks or, in
  // HTTP/1.0, by the close.
  EXPECT_EQ(head.find("Content-Length"), std::string::npos) << head;
  EXPECT_EQ(head.find("chunked") != std::string::npos, GetParam().chunked) << head;
  if (GetParam().chunked) {
    std::optional<Unchunked> body = unchunked(after_head(client.got()));
    ASSERT_TRUE(body) << "bad chunks";
    EXPECT_TRUE(body->last);
    EXPECT_EQ(body->body, all_events(kEvents));
  } else {
    EXPECT_EQ(after_head(client.got()), all_events(kEvents));
  }
  // Waited for, not just read: the client may see the end before the server has called close() on
  // the stream.
  EXPECT_TRUE(stream->wait_for([](int opens, int, int closes) { return opens == 1 && closes == 1; }));
}

// The framing as an HTTP client library of another hand reads it.
TEST(HttpStream, AnotherClientLibraryReadsTheSameEvents) {
  constexpr int kEvents = 50;
  auto stream = std::make_shared<NumberedEvents>(kEvents, true);
  StreamRoutes routes([&] { return stream; });
  Serving serving(routes, [](HttpSettings& s) { s.stream_poll_seconds = 600; });
  httplib::Client client("127.0.0.1", serving.port());
  client.set_read_timeout(15, 0);
  std::string body;
  auto r = client.Get("/events", [&](const char* data, size_t length) {
    body.append(data, length);
    // Returning true asks the library to go on; false would break off the request.
    return true;
  });
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/event-stream");
  EXPECT_EQ(body, all_events(kEvents));
}

INSTANTIATE_TEST_SUITE_P(Versions, HttpStreamVersions,
                         testing::Values(VersionCase{"1.1", true}, VersionCase{"1.0", false}),
                         [](const auto& info) { return info.param.chunked ? "Chunked" : "UntilClose"; });

struct GoingCase {
  const char* name;
  // How the client leaves. The tests are the same for each way, since to a stream they must all
  // look alike: one close.
  std::function<void(RawClient&)> go;
};

class HttpStreamClientGoes : public testing::TestWithParam<GoingCase> {};

TEST_P(HttpStreamClientGoes, TheStreamIsClosedAtOnceAndTheServerServesOn) {
  auto stream = std::make_shared<NumberedEvents>(3, false);
  StreamRoutes routes([&] { return stream; });
  // Long deadlines: only the client's going can close the stream in time.
  Serving serving(routes, [](HttpSettings& s) {
    s.request_seconds = 600;
    s.idle_seconds = 600;
    s.stream_poll_seconds = 600;
  });
  RawClient client(serving.port());
  client.get("/events");
  // The last of the three events has arrived, so the stream is open and idle when the client goes,
  // with no write under way that could discover it.
  ASSERT_TRUE(client.read_until([](const std::string& got) { return got.find(event(2)) != std::string::npos; }));
  EXPECT_EQ(stream->closes(), 0);
  GetParam().go(client);
  EXPECT_TRUE(stream->wait_for([](int, int, int closes) { return closes == 1; }));

  httplib::Client plain("127.0.0.1", serving.port());
  auto r = plain.Get("/other");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "hello");
  // Still one: neither the wakes that close() itself sends nor later requests may close the stream
  // again.
  EXPECT_EQ(stream->closes(), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, HttpStreamClientGoes,
                         testing::Values(GoingCase{"Close", [](RawClient& c) { c.close(); }},
                                         GoingCase{"HalfClose", [](RawClient& c) { c.half_close(); }},
                                         GoingCase{"Reset", [](RawClient& c) { c.reset(); }}),
                         [](const auto& info) { return info.param.name; });

TEST(HttpStream, AClientThatStopsReadingIsDroppedAndNothingPilesUp) {
  auto stream = std::make_shared<Flood>();
  StreamRoutes routes([&] { return stream; });
  Serving serving(routes, [](HttpSettings& s) {
    s.request_seconds = 1;
    s.idle_seconds = 600;
  });
  // The small buffer fills soon once reading stops, so the server's writes begin to wait early.
  RawClient client(serving.port(), 4096);
  client.get("/events");
  // Read through a small buffer first: the writes wait on the client often,
  // and what arrives is still every piece, whole and in turn.
  constexpr size_t kPieces = 100;
  // 100 pieces of 8192 bytes are 819,200; the 4096 on top leave room for the head and the chunks'
  // framing, which at 8 bytes a piece comes to 800.
  ASSERT_TRUE(client.read_until([&](const std::string& got) { return got.size() > kPieces * Flood::kPiece + 4096; }));
  std::optional<Unchunked> body = unchunked(after_head(client.got()));
  ASSERT_TRUE(body);
  // At least, not exactly: reading stops wherever the last recv() did, so there may be more whole
  // pieces, and a piece cut short is left out by unchunked().
  ASSERT_GE(body->body.size(), kPieces * Flood::kPiece);
  EXPECT_TRUE(body->body.starts_with(Flood::pieces(kPieces)));
  EXPECT_FALSE(stream->closed());
  // Then nothing more is read.
  ASSERT_TRUE(stream->wait_closed()) << "a client that reads nothing kept its stream";
  // What was taken went to the sockets' buffers, a few MB at most; a
  // connection that kept taking while its writes waited would hold far more.
  EXPECT_LT(stream->taken(), size_t{32} << 20);
}

TEST(HttpStream, ServerStopClosesEveryStream) {
  std::vector<std::shared_ptr<NumberedEvents>> streams;
  std::mutex made;
  StreamRoutes routes([&] {
    // The server has two threads here, so two requests may make their streams at the same time.
    std::lock_guard lock(made);
    return streams.emplace_back(std::make_shared<NumberedEvents>(1, false));
  });
  Serving serving(routes);
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < 3; ++i) {
    clients.push_back(std::make_unique<RawClient>(serving.port()));
    clients.back()->get("/events");
    // The first event proves that this stream is open; a stop before that would test less than the
    // name says.
    ASSERT_TRUE(
        clients.back()->read_until([](const std::string& got) { return got.find(event(0)) != std::string::npos; }));
  }
  serving.stop();
  // No waiting needed: stop() joins the server's thread, and by then each stream must have been
  // closed, once.
  for (const auto& stream : streams) EXPECT_EQ(stream->closes(), 1);
  for (const auto& client : clients) {
    ASSERT_TRUE(client->read_to_end());
    std::optional<Unchunked> body = unchunked(after_head(client->got()));
    ASSERT_TRUE(body);
    // Cut, not ended: a client can tell it should come back.
    EXPECT_FALSE(body->last);
  }
}

TEST(HttpStream, AnOpenStreamOutlivesTheRequestAndIdleDeadlinesAndIsPolledWhenNotWoken) {
  // No events and no end, so no wake ever comes and each take after the first is the server's own
  // poll.
  auto stream = std::make_shared<NumberedEvents>(0, false);
  stream->comment_when_idle();
  StreamRoutes routes([&] { return stream; });
  Serving serving(routes, [](HttpSettings& s) {
    s.stream_poll_seconds = 1;
    s.request_seconds = 1;
    s.idle_seconds = 1;
  });
  RawClient client(serving.port());
  client.get("/events");
  // The first take at the opening, then one a second.
  ASSERT_TRUE(client.read_until([](const std::string& got) {
    // Each take adds one comment, so four of them are the opening and three polls, about 3 s: well
    // past the request and idle deadlines of 1 s.
    std::optional<Unchunked> body = unchunked(after_head(got));
    return body && body->body == ":\n\n:\n\n:\n\n:\n\n";
  })) << client.got();
  EXPECT_FALSE(client.ended());
  EXPECT_EQ(stream->closes(), 0);
}

TEST(HttpStream, OrdinaryRequestsAreServedWhileStreamsStayOpen) {
  std::vector<std::shared_ptr<NumberedEvents>> streams;
  std::mutex made;
  StreamRoutes routes([&] {
    std::lock_guard lock(made);
    return streams.emplace_back(std::make_shared<NumberedEvents>(1, false));
  });
  // One loop: the streams and the plain requests share its thread.
  Serving serving(routes, [](HttpSettings& s) { s.threads = 1; });
  std::vector<std::unique_ptr<RawClient>> watchers;
  for (int i = 0; i < 4; ++i) {
    watchers.push_back(std::make_unique<RawClient>(serving.port()));
    watchers.back()->get("/events");
    // Each watcher has its event before the next connects, so all four streams are open when the
    // plain requests begin.
    ASSERT_TRUE(
        watchers.back()->read_until([](const std::string& got) { return got.find(event(0)) != std::string::npos; }));
  }
  httplib::Client plain("127.0.0.1", serving.port());
  for (int i = 0; i < 3; ++i) {
    auto r = plain.Get("/other");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "hello");
  }
  for (const auto& stream : streams) EXPECT_EQ(stream->closes(), 0);
}

TEST(HttpStream, AStreamCountsAmongItsAddresssConnections) {
  auto stream = std::make_shared<NumberedEvents>(1, false);
  StreamRoutes routes([&] { return stream; });
  Serving serving(routes, [](HttpSettings& s) { s.connections_per_address = 1; });
  RawClient watcher(serving.port());
  watcher.get("/events");
  ASSERT_TRUE(watcher.read_until([](const std::string& got) { return got.find(event(0)) != std::string::npos; }));
  // From the same address while the watcher's stream is open, which uses up the single connection
  // allowed.
  RawClient other(serving.port());
  other.get("/other");
  // The refused connection is also closed by the server; reading to its end would time out
  // otherwise.
  ASSERT_TRUE(other.read_to_end());
  EXPECT_EQ(other.got().substr(0, 12), "HTTP/1.1 503") << other.got();
}

TEST(HttpStream, AHeadRequestGetsTheHeadAndTheStreamIsNeverOpened) {
  auto stream = std::make_shared<NumberedEvents>(1, false);
  StreamRoutes routes([&] { return stream; });
  Serving serving(routes);
  RawClient client(serving.port());
  client.send("HEAD /events HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(client.read_until([](const std::string& got) { return got.find("\r\n\r\n") != std::string::npos; }));
  EXPECT_EQ(client.got().substr(0, 12), "HTTP/1.1 200");
  EXPECT_NE(client.got().find("text/event-stream"), std::string::npos);
  // The routes make a stream for HEAD as for GET, so it still has to be closed, though nothing was
  // taken from it.
  EXPECT_TRUE(stream->wait_for([](int, int, int closes) { return closes == 1; }));
  // Read after the close has been seen, so an opening before it could not be missed.
  EXPECT_EQ(stream->opens(), 0);
}

}  // namespace
