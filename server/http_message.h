// A request as the routes see it and the answer they give, apart from how
// connections carry them: the routes never see a socket, and the
// connection layer knows no route.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct HttpRequest {
  std::string method;                                     // as sent: "GET", "POST", ...
  std::string path;                                       // the target before any '?', not decoded
  std::map<std::string, std::string, std::less<>> query;  // decoded; the first of a repeated name
  std::vector<std::pair<std::string, std::string>> headers;
  std::string client;  // the address counted for limits and logged
  std::string body;    // empty while the head alone is judged

  // The first header of that name (names compare without case), else "".
  std::string_view header(std::string_view name) const;
  std::optional<std::string_view> param(std::string_view name) const;
};

// An answer that stays open (Server-Sent Events): the connection sends the
// head, then what the stream hands it as it comes, until the stream ends or
// the client goes.
class HttpStream {
 public:
  virtual ~HttpStream() = default;
  // Once, on the connection's thread, after the head went out. wake may be
  // called from any thread, any number of times, until close(): the
  // connection then calls take() on its own thread (many wakes before it
  // runs make one take()).
  virtual void open(std::function<void()> wake) = 0;
  // What to send now (may be empty); ended set once nothing more will come.
  // Also called every HttpSettings::stream_poll_seconds (15 by default)
  // when nothing was woken, so a stream can send a keep-alive comment.
  // Called only once what the last take() gave has been sent: what a slow
  // client has not read yet waits in the stream, never in the connection.
  virtual std::string take(bool& ended) = 0;
  // Once, on the connection's thread, when the connection is done with the
  // stream: it ended, the client went, a write failed or ran past its
  // deadline, or the server stops; wake must do nothing after this (the
  // connection ignores it if it does).
  virtual void close() = 0;
};

struct HttpResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  // Shared: a page kept in memory goes out without a copy.
  std::shared_ptr<const std::string> body = std::make_shared<const std::string>();
  bool close = false;  // end the connection after this answer
  // Set: the body is not sent; the answer stays open (see HttpStream).
  std::shared_ptr<HttpStream> stream;

  HttpResponse() = default;
  HttpResponse(int status_code, std::string type, std::string text)
      : status(status_code),
        content_type(std::move(type)),
        body(std::make_shared<const std::string>(std::move(text))) {}
  HttpResponse(int status_code, std::string type, std::shared_ptr<const std::string> shared)
      : status(status_code), content_type(std::move(type)), body(std::move(shared)) {}
  void set(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }
};

// What serves requests: judged first by their head alone, so that a request
// refused for what its head says is never read further.
class HttpHandler {
 public:
  virtual ~HttpHandler() = default;
  // An answer now, or none to read the body and call answer().
  virtual std::optional<HttpResponse> admit(const HttpRequest& head) = 0;
  virtual HttpResponse answer(const HttpRequest& request) = 0;
  // The answer for a request the connection itself refuses (a head that
  // does not parse, a body over the bound, ...).
  virtual HttpResponse refusal(int status, const std::string& why) = 0;
};

// The query string's name=value pairs, %XX and '+' decoded; malformed
// escapes are kept as they stand.
std::map<std::string, std::string, std::less<>> parse_query(std::string_view query);
std::string url_decoded(std::string_view text);
