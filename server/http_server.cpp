#include "http_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server_log.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr size_t kHeadBytes = 16 * 1024;
// The buffer a connection waiting for its next request holds: a usual
// request's head fits, and 10,000 waiting connections cost 10 MB for it;
// a larger head is read on in the same buffer, grown.
constexpr size_t kFirstRead = 1024;
// After an answer that ends the connection, what the client still sends is
// read and dropped for a while: closing with it unread would reset the
// connection, and the client could lose the answer.
constexpr auto kLingerTime = std::chrono::seconds(2);
// An answer, or a stream's write, has the request's deadline to be sent,
// and a second more for each 16 KB of it: a large one (a replay, a live
// game's lines so far) reaches a slow client.
constexpr size_t kSlowestBytesPerSecond = 16 * 1024;
// How long to wait before accepting again when no descriptor is left.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

// Where what a client sends and nobody reads goes (a lingering client's
// rest, a watcher's bytes). Only its loop's thread reads into it, and
// nothing reads from it: one a thread, not a buffer a connection.
std::array<char, 16384>& discarded() {
  static thread_local std::array<char, 16384> bytes;
  return bytes;
}

}  // namespace

// What every connection shares: the settings, the handler, and how many
// connections each address holds.
struct HttpServer::State {
  using Guard = net::executor_work_guard<net::io_context::executor_type>;
  State(const HttpSettings& s, HttpHandler& h) : settings(s), handler(h), busy(refusal_text(h)) {}

  // The acceptor's loop first, then one for each thread of connections.
  static std::vector<std::unique_ptr<net::io_context>> make_loops(int threads) {
    std::vector<std::unique_ptr<net::io_context>> made;
    for (int i = 0; i <= std::max(1, threads); ++i) made.push_back(std::make_unique<net::io_context>(1));
    return made;
  }
  // Each loop runs until stop(), also while it has no connection.
  static std::vector<Guard> guards(const std::vector<std::unique_ptr<net::io_context>>& of) {
    std::vector<Guard> made;
    made.reserve(of.size());
    for (const auto& loop : of) made.push_back(net::make_work_guard(*loop));
    return made;
  }

  // The refusal sent to an address over its share, made once: a fresh
  // connection's send buffer is empty, so it goes out at once.
  static std::string refusal_text(HttpHandler& h) {
    HttpResponse r = h.refusal(503, "too many connections from this address");
    return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: " + r.content_type +
           "\r\nX-Content-Type-Options: nosniff\r\nRetry-After: 10\r\nConnection: close\r\nContent-Length: " +
           std::to_string(r.body->size()) + "\r\n\r\n" + *r.body;
  }

  // False when the address holds its share already; else counted.
  bool take_connection(const std::string& address) {
    if (settings.connections_per_address <= 0) return true;
    std::lock_guard lock(mutex);
    int& held = per_address[address];
    if (held >= settings.connections_per_address) return false;
    ++held;
    return true;
  }
  void give_back(const std::string& address) {
    if (settings.connections_per_address <= 0) return;
    std::lock_guard lock(mutex);
    auto it = per_address.find(address);
    if (it != per_address.end() && --it->second <= 0) per_address.erase(it);
  }

  // The answers that stay open, each with what ends it: once the loops
  // have stopped, run() ends those left, so every stream is closed before
  // the server goes.
  void stream_opened(const void* connection, std::function<void()> end) {
    std::lock_guard lock(mutex);
    open_streams.emplace(connection, std::move(end));
  }
  void stream_closed(const void* connection) {
    std::lock_guard lock(mutex);
    open_streams.erase(connection);
  }
  void end_streams() {
    std::unordered_map<const void*, std::function<void()>> left;
    {
      std::lock_guard lock(mutex);
      left.swap(open_streams);
    }
    for (auto& [connection, end] : left) end();
  }
  HttpSettings settings;
  HttpHandler& handler;
  std::string busy;
  std::mutex mutex;
  std::unordered_map<std::string, int> per_address;
  std::unordered_map<const void*, std::function<void()>> open_streams;
  // A loop a thread, each with connections of its own: no lock between
  // threads on a request's way. The acceptor has a loop of its own, so a
  // request waiting on the storage never holds up new connections.
  // Declared after what the connections use: destroyed first, with them.
  std::vector<std::unique_ptr<net::io_context>> loops = make_loops(settings.threads);
  std::vector<Guard> keep_running = guards(loops);
  tcp::acceptor acceptor{*loops.front()};
  net::steady_timer accept_pause{*loops.front()};
  size_t next_loop = 0;
  int port = 0;

  void accept();
};

namespace {

// NOLINTBEGIN(misc-no-recursion): each step starts the next and returns; Asio
// runs a completion from its loop, never inside the call that started it.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // counted: the connection holds one of its address's share.
  Connection(tcp::socket&& socket, HttpServer::State& state, std::string peer, bool counted)
      : state_(state), stream_(std::move(socket)), peer_(std::move(peer)), counted_(counted) {}
  ~Connection() {
    if (counted_) state_.give_back(peer_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void start() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->wait_for_request(); });
  }

 private:
  const HttpSettings& settings() const { return state_.settings; }

  // A kept connection may wait long for its next request; the request's
  // own deadline starts at its first byte.
  void wait_for_request() {
    if (buffer_.size() > 0) return read_head();
    // What a large request grew the buffer to is not kept while waiting.
    if (buffer_.capacity() > kFirstRead) buffer_.shrink_to_fit();
    stream_.expires_after(std::chrono::seconds(settings().idle_seconds));
    stream_.async_read_some(buffer_.prepare(kFirstRead),
                            [self = shared_from_this()](beast::error_code ec, size_t bytes) {
                              if (ec) return self->close();
                              self->buffer_.commit(bytes);
                              self->read_head();
                            });
  }

  void read_head() {
    started_ = Clock::now();
    exchange_ = std::make_unique<Exchange>();
    exchange_->parser.header_limit(kHeadBytes);
    exchange_->parser.body_limit(settings().max_body_bytes);
    stream_.expires_after(std::chrono::seconds(settings().request_seconds));
    http::async_read_header(stream_, buffer_, exchange_->parser,
                            [self = shared_from_this()](beast::error_code ec, size_t) { self->on_head(ec); });
  }

  void on_head(beast::error_code ec) {
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::operation_aborted) {
      return close();
    }
    if (ec == http::error::body_limit) return refuse_large_body();
    if (ec == http::error::header_limit) return refuse(431, "the request's head is too large");
    if (ec) return refuse(400, "the request does not parse as HTTP: " + ec.message());
    const auto& head = exchange_->parser.get();
    exchange_->request.method = std::string(head.method_string());
    std::string_view target(head.target().data(), head.target().size());
    size_t question = target.find('?');
    exchange_->request.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) exchange_->request.query = parse_query(target.substr(question + 1));
    for (const auto& field : head) {
      exchange_->request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    exchange_->request.client = client_address();
    if (std::optional<HttpResponse> now = state_.handler.admit(exchange_->request)) return send(std::move(*now));
    if (exchange_->parser.is_done()) return answer();
    auto expect = head[http::field::expect];
    if (beast::iequals(expect, "100-continue")) {
      static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      return net::async_write(stream_, net::buffer(kContinue),
                              [self = shared_from_this()](beast::error_code write_error, size_t) {
                                if (write_error) return self->close();
                                self->read_body();
                              });
    }
    read_body();
  }

  void read_body() {
    http::async_read(stream_, buffer_, exchange_->parser, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec == http::error::body_limit) return self->refuse_large_body();
      if (ec) return self->close();
      self->answer();
    });
  }

  void answer() {
    exchange_->request.body = std::move(exchange_->parser.get().body());
    send(state_.handler.answer(exchange_->request));
  }

  // The connection's own refusal: nothing more is read from it.
  void refuse(int status, const std::string& why) {
    HttpResponse r = state_.handler.refusal(status, why);
    r.close = true;
    if (exchange_->request.method.empty()) exchange_->request.method = "-";
    if (exchange_->request.client.empty()) exchange_->request.client = peer_;
    send(std::move(r));
  }

  void refuse_large_body() {
    size_t most = settings().max_body_bytes;
    refuse(413, "the body is larger than " +
                    (most % (1 << 20) == 0 ? std::to_string(most >> 20) + " MB" : std::to_string(most) + " bytes"));
  }

  std::string client_address() const {
    if (settings().behind_proxy) {
      std::string_view chain = exchange_->request.header("X-Forwarded-For");
      if (!chain.empty()) {
        size_t comma = chain.rfind(',');
        std::string_view last = chain.substr(comma == std::string_view::npos ? 0 : comma + 1);
        while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
        return std::string(last);
      }
    }
    return peer_;
  }

  void send(HttpResponse r) {
    bool head_only = exchange_->request.method == "HEAD";
    if (r.stream && !head_only) return start_stream(std::move(r));
    if (r.stream) {
      // A HEAD request's answer: the head alone, the stream never opened.
      r.stream->close();
      r.stream.reset();
    }
    // A body left unread ends the connection: none of it is ever read as
    // a request.
    bool keep = !r.close && exchange_->parser.is_done() && exchange_->parser.keep_alive();
    exchange_->response.version(exchange_->parser.is_header_done() ? exchange_->parser.get().version() : 11);
    exchange_->response.result(static_cast<unsigned>(r.status));
    if (!r.content_type.empty()) exchange_->response.set(http::field::content_type, r.content_type);
    // Every answer: a browser never guesses another type than the one said.
    exchange_->response.set("X-Content-Type-Options", "nosniff");
    for (const auto& [name, value] : r.headers) exchange_->response.set(name, value);
    exchange_->body = std::move(r.body);
    if (head_only) {
      exchange_->response.content_length(exchange_->body->size());
    } else {
      exchange_->response.body() = {exchange_->body->data(), exchange_->body->size()};
      exchange_->response.prepare_payload();
    }
    exchange_->response.keep_alive(keep);
    status_ = r.status;
    stream_.expires_after(time_to_send(exchange_->body->size()));
    http::async_write(stream_, exchange_->response, [self = shared_from_this(), keep](beast::error_code ec, size_t) {
      self->log_request();
      self->exchange_.reset();
      if (ec) return self->close();
      if (!keep) return self->linger();
      self->wait_for_request();
    });
  }

  // An answer that stays open. HTTP/1.1 gets it chunked, so that a client
  // tells the stream's end from a connection lost; HTTP/1.0 gets it until
  // the connection closes. Either way the connection ends with the stream.
  void start_stream(HttpResponse r) {
    streaming_ = std::make_unique<Streaming>(stream_.get_executor());
    streaming_->feed = std::move(r.stream);
    unsigned version = exchange_->parser.is_header_done() ? exchange_->parser.get().version() : 11;
    streaming_->chunked = version >= 11;
    streaming_->head = std::make_unique<StreamHead>();
    auto& head = streaming_->head->message;
    head.version(version);
    head.result(static_cast<unsigned>(r.status));
    if (!r.content_type.empty()) head.set(http::field::content_type, r.content_type);
    head.set("X-Content-Type-Options", "nosniff");
    for (const auto& [name, value] : r.headers) head.set(name, value);
    head.keep_alive(false);
    head.chunked(streaming_->chunked);
    status_ = r.status;
    // From here on whatever ends the connection closes the stream, a
    // server stop while the head is on its way included.
    state_.stream_opened(this, [weak = weak_from_this()] {
      if (auto self = weak.lock()) self->stop_stream();
    });
    stream_.expires_after(std::chrono::seconds(settings().request_seconds));
    http::async_write_header(stream_, streaming_->head->serializer,
                             [self = shared_from_this()](beast::error_code ec, size_t) {
                               // Logged as the head goes: the line says a stream
                               // was answered, its time how long the head took.
                               self->log_request();
                               self->exchange_.reset();
                               self->streaming_->head.reset();
                               if (ec) return self->stop_stream();
                               self->open_stream();
                             });
  }

  void open_stream() {
    Streaming& s = *streaming_;
    // While it streams, neither the request's deadline nor the idle one
    // ends the connection; each write has a deadline of its own.
    stream_.expires_never();
    // Nothing the client sends now is read as a request.
    buffer_.clear();
    buffer_.shrink_to_fit();
    watch_client();
    s.feed->open([waker = s.waker, weak = weak_from_this(), loop = stream_.get_executor()] {
      std::lock_guard lock(waker->mutex);
      if (!waker->open || waker->posted) return;
      waker->posted = true;
      net::post(loop, [weak] {
        if (auto self = weak.lock()) self->woken();
      });
    });
    pull();
  }

  void woken() {
    if (!streaming_) return;
    {
      std::lock_guard lock(streaming_->waker->mutex);
      streaming_->waker->posted = false;
    }
    pull();
  }

  // Takes what the stream has, once the last write has gone: a client that
  // reads slowly holds up the stream, never fills the connection.
  void pull() {
    if (!streaming_ || !streaming_->feed) return;
    Streaming& s = *streaming_;
    if (s.writing) {
      s.again = true;
      return;
    }
    s.again = false;
    bool ended = false;
    std::string bytes = s.feed->take(ended);
    if (bytes.empty() && !ended) return wait_for_more();
    s.out.clear();
    if (s.chunked && !bytes.empty()) {
      char size[20];
      std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
      s.out.append(size).append(bytes).append("\r\n");
    } else {
      s.out = std::move(bytes);
    }
    if (ended && s.chunked) s.out.append("0\r\n\r\n");
    if (s.out.empty()) return finish_stream();
    s.writing = true;
    stream_.expires_after(time_to_send(s.out.size()));
    net::async_write(stream_, net::buffer(s.out), [self = shared_from_this(), ended](beast::error_code ec, size_t) {
      Streaming& written = *self->streaming_;
      written.writing = false;
      written.out.clear();
      written.out.shrink_to_fit();
      if (ec) return self->stop_stream();
      if (ended) return self->finish_stream();
      if (written.again) return self->pull();
      self->wait_for_more();
    });
  }

  // Nothing woken: the stream is asked again after a while all the same.
  void wait_for_more() {
    Streaming& s = *streaming_;
    s.timer.expires_after(std::chrono::seconds(settings().stream_poll_seconds));
    s.timer.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->pull();
    });
  }

  // What the client sends while it watches is dropped; its end (a close,
  // a half-close, a reset) or a write's failure ends the stream at once.
  void watch_client() {
    stream_.async_read_some(net::buffer(discarded()), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->stop_stream();
      self->watch_client();
    });
  }

  // The stream has ended and all of it went out: said done, and the
  // client's own close awaited (the pending read sees it), for a while.
  void finish_stream() {
    end_stream();
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    streaming_->timer.expires_after(kLingerTime);
    streaming_->timer.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->close();
    });
  }

  void stop_stream() {
    end_stream();
    close();
  }

  // Tells the stream the connection is done with it: once, whatever the
  // reason, and no wake reaches the connection after.
  void end_stream() {
    if (!streaming_ || !streaming_->feed) return;
    Streaming& s = *streaming_;
    {
      std::lock_guard lock(s.waker->mutex);
      s.waker->open = false;
    }
    s.timer.cancel();
    std::shared_ptr<HttpStream> feed = std::move(s.feed);
    feed->close();
    state_.stream_closed(this);
  }

  std::chrono::seconds time_to_send(size_t bytes) const {
    return std::chrono::seconds(settings().request_seconds) +
           std::chrono::seconds(static_cast<int64_t>(bytes / kSlowestBytesPerSecond));
  }

  void log_request() const {
    if (settings().log_fd < 0) return;
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
    char took[32];
    std::snprintf(took, sizeof took, " %d %.1f ms ", status_, ms);
    log_line(printable(exchange_->request.method) + " " + printable(exchange_->request.path) + took +
                 printable(exchange_->request.client),
             settings().log_fd);
  }

  // Says it is done sending, then reads and drops what the client still
  // sends, for a bounded time.
  void linger() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kLingerTime);
    drain();
  }
  void drain() {
    stream_.async_read_some(net::buffer(discarded()), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->close();
      self->drain();
    });
  }

  void close() {
    beast::error_code ignored;
    stream_.socket().close(ignored);
  }

  // What wake reaches from any thread: whether the stream is still the
  // connection's, and whether a take is on its way already.
  struct Waker {
    std::mutex mutex;
    bool open = true;
    bool posted = false;
  };
  struct StreamHead {
    http::response<http::empty_body> message;
    http::response_serializer<http::empty_body> serializer{message};
  };
  // What an answer that stays open needs, made only for one.
  struct Streaming {
    explicit Streaming(const net::any_io_executor& loop) : timer(loop) {}
    std::shared_ptr<HttpStream> feed;  // null once closed
    std::shared_ptr<Waker> waker = std::make_shared<Waker>();
    std::unique_ptr<StreamHead> head;  // until it has gone
    net::steady_timer timer;           // the next poll, or the linger after the end
    std::string out;                   // the write on its way
    bool chunked = true;
    bool writing = false;
    bool again = false;  // woken while writing
  };

  HttpServer::State& state_;
  beast::tcp_stream stream_;
  std::string peer_;
  bool counted_;
  beast::flat_buffer buffer_;
  // What one request and its answer hold: made at the request's first
  // byte, let go once it is answered, so a connection that waits for its
  // next request, or watches a stream, holds none of it.
  struct Exchange {
    http::request_parser<http::string_body> parser;
    HttpRequest request;
    http::response<http::span_body<const char>> response;
    std::shared_ptr<const std::string> body;
  };
  std::unique_ptr<Exchange> exchange_;
  int status_ = 0;
  Clock::time_point started_ = Clock::now();
  std::unique_ptr<Streaming> streaming_;
};
// NOLINTEND(misc-no-recursion)

}  // namespace

// NOLINTNEXTLINE(misc-no-recursion): accepting again is started, not called
void HttpServer::State::accept() {
  // Connections go to the loops in turn.
  net::io_context& loop = *loops[1 + next_loop++ % (loops.size() - 1)];
  acceptor.async_accept(loop, [this](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted) return;
    if (ec) {
      // Out of descriptors, most likely: the connections already held are
      // served on, and accepting resumes after a pause.
      log_line("zentharax-server: cannot accept a connection: " + ec.message(), settings.log_fd);
      accept_pause.expires_after(kAcceptPause);
      accept_pause.async_wait([this](beast::error_code wait_error) {
        if (!wait_error) accept();
      });
      return;
    }
    beast::error_code peer_error;
    std::string peer = socket.remote_endpoint(peer_error).address().to_string();
    if (peer_error) {
      accept();
      return;
    }
    // Behind a proxy every connection is the proxy's: the bound is its.
    bool counted = !settings.behind_proxy;
    if (!counted || take_connection(peer)) {
      socket.set_option(tcp::no_delay(true), peer_error);
      std::make_shared<Connection>(std::move(socket), *this, peer, counted)->start();
    } else {
      ssize_t sent = ::send(socket.native_handle(), busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      static_cast<void>(sent);
      socket.shutdown(tcp::socket::shutdown_both, peer_error);
    }
    accept();
  });
}

HttpServer::HttpServer(const HttpSettings& settings, HttpHandler& handler)
    : state_(std::make_unique<State>(settings, handler)) {}

HttpServer::~HttpServer() = default;

bool HttpServer::bind(std::string& error) {
  State& s = *state_;
  beast::error_code ec;
  auto fail = [&](const char* what) {
    error = "cannot listen on " + s.settings.host + ":" + std::to_string(s.settings.port) + ": " + what + ": " +
            ec.message();
    return false;
  };
  net::ip::address address = net::ip::make_address(s.settings.host, ec);
  if (ec) return fail("not an address");
  tcp::endpoint endpoint(address, static_cast<uint16_t>(s.settings.port));
  s.acceptor.open(endpoint.protocol(), ec);
  if (ec) return fail("no socket");
  // Restarting while old connections linger is allowed; a second server on
  // a port in use is not (no SO_REUSEPORT).
  s.acceptor.set_option(net::socket_base::reuse_address(true), ec);
  s.acceptor.bind(endpoint, ec);
  if (ec) return fail("the address is taken or not this machine's");
  s.acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return fail("cannot listen");
  s.port = s.acceptor.local_endpoint().port();
  s.accept();
  return true;
}

int HttpServer::port() const { return state_->port; }

void HttpServer::run() {
  std::vector<std::thread> others;
  for (size_t i = 1; i < state_->loops.size(); ++i) others.emplace_back([this, i] { state_->loops[i]->run(); });
  state_->loops.front()->run();
  for (std::thread& t : others) t.join();
  state_->end_streams();
}

void HttpServer::stop() {
  // Queued behind what each loop already has to do: an answer a client has
  // already read still has its line written for the operator.
  for (auto& loop : state_->loops) net::post(*loop, [l = loop.get()] { l->stop(); });
}
