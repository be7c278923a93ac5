// Requests to handlers by method and path: the first route whose pattern
// matches the path serves it; a path some route has, asked with another
// method, answers 405 with the methods it has.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "http_message.h"

class HttpRouter : public HttpHandler {
 public:
  // The pattern's captures, in order.
  using Handler = std::function<HttpResponse(const HttpRequest& request, const std::vector<std::string>& captures)>;
  // An answer from the head alone (the body is then never read), or none.
  using Admit = std::function<std::optional<HttpResponse>(const HttpRequest& head)>;
  // The answer that says why a request failed.
  using Refuse = std::function<HttpResponse(int status, const std::string& why)>;
  // The answer to what a handler threw.
  using Fault = std::function<HttpResponse(const std::exception_ptr& error)>;

  HttpRouter(Refuse refuse, Fault fault) : refuse_(std::move(refuse)), fault_(std::move(fault)) {}

  // A pattern is literal text with captures: {digits} one or more decimal
  // digits, {file} any run of letters, digits, '_', '.' and '-' up to the
  // end of the path. A GET route answers HEAD too.
  void get(std::string pattern, Handler handler);
  void post(std::string pattern, Handler handler, Admit admit = {});

  std::optional<HttpResponse> admit(const HttpRequest& head) override;
  HttpResponse answer(const HttpRequest& request) override;
  HttpResponse refusal(int status, const std::string& why) override { return refuse_(status, why); }

 private:
  struct Route {
    std::string method;
    std::string pattern;
    Handler handler;
    Admit admit;
  };
  // The route for the request and the pattern's captures, or a refusal.
  const Route* find(const HttpRequest& request, std::vector<std::string>& captures, HttpResponse& refused) const;

  Refuse refuse_;
  Fault fault_;
  std::vector<Route> routes_;
};

// The captures of pattern (see HttpRouter::get) in path, if it matches.
bool match_path(std::string_view pattern, std::string_view path, std::vector<std::string>& captures);
