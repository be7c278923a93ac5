// A request as the routes see it and the answer they give, apart from how
// connections carry them: the routes never see a socket, and the
// connection layer knows no route.
#pragma once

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

struct HttpResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  // Shared: a page kept in memory goes out without a copy.
  std::shared_ptr<const std::string> body = std::make_shared<const std::string>();
  bool close = false;  // end the connection after this answer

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
