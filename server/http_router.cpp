/*
 * Picks a handler by testing a request's path against the routes in the order they were added. The
 * connection layer calls admit() with the head and, if that gives no answer, answer() with the
 * body; both run find() afresh, so nothing is carried from one to the other. What a route throws
 * is turned into a response by fault_. Routes must be added before serving starts, since find()
 * returns pointers into routes_ and takes no lock.
 */
#include "http_router.h"

#include <cctype>

namespace {

bool is_file_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '-';
}

constexpr std::string_view kDigits = "{digits}";
constexpr std::string_view kFile = "{file}";

}  // namespace

// Scans once from left to right without backing up, so a failed match can leave some captures
// behind; they count only when the result is true.
bool match_path(std::string_view pattern, std::string_view path, std::vector<std::string>& captures) {
  captures.clear();
  size_t at = 0;
  for (size_t p = 0; p < pattern.size();) {
    if (pattern.substr(p).starts_with(kDigits)) {
      size_t end = at;
      while (end < path.size() && std::isdigit(static_cast<unsigned char>(path[end])) != 0) ++end;
      if (end == at) return false;
      captures.emplace_back(path.substr(at, end - at));
      at = end;
      p += kDigits.size();
    } else if (pattern.substr(p).starts_with(kFile)) {
      size_t end = at;
      while (end < path.size() && is_file_char(path[end])) ++end;
      // A {file} has to reach the path's end, so it works only as the pattern's last part; it may
      // also match nothing and capture "".
      if (end != path.size()) return false;
      captures.emplace_back(path.substr(at));
      at = end;
      p += kFile.size();
    } else {
      if (at >= path.size() || path[at] != pattern[p]) return false;
      ++at;
      ++p;
    }
  }
  return at == path.size();
}

void HttpRouter::get(std::string pattern, Handler handler) {
  routes_.push_back({"GET", std::move(pattern), std::move(handler), {}});
}

void HttpRouter::post(std::string pattern, Handler handler, Admit admit) {
  routes_.push_back({"POST", std::move(pattern), std::move(handler), std::move(admit)});
}

const HttpRouter::Route* HttpRouter::find(const HttpRequest& request, std::vector<std::string>& captures,
                                          HttpResponse& refused) const {
  std::string_view method = request.method == "HEAD" ? std::string_view("GET") : request.method;
  std::string allowed;
  for (const Route& route : routes_) {
    if (!match_path(route.pattern, request.path, captures)) continue;
    if (route.method == method) return &route;
    // With GET and POST routes on one path, in that order, a PUT collects "GET, HEAD, POST".
    if (allowed.find(route.method) == std::string::npos) {
      allowed += (allowed.empty() ? "" : ", ") + route.method + (route.method == "GET" ? ", HEAD" : "");
    }
  }
  if (allowed.empty()) {
    refused = refuse_(404, "no such page");
  } else {
    refused = refuse_(405, request.method + " is not served here: " + allowed + " is");
    refused.set("Allow", allowed);
  }
  return nullptr;
}

std::optional<HttpResponse> HttpRouter::admit(const HttpRequest& head) {
  std::vector<std::string> captures;
  HttpResponse refused;
  const Route* route = find(head, captures, refused);
  if (!route) return refused;
  if (!route->admit) return std::nullopt;
  try {
    return route->admit(head);
  } catch (...) {
    return fault_(std::current_exception());
  }
}

HttpResponse HttpRouter::answer(const HttpRequest& request) {
  std::vector<std::string> captures;
  HttpResponse refused;
  const Route* route = find(request, captures, refused);
  if (!route) return refused;
  try {
    return route->handler(request, captures);
  } catch (...) {
    return fault_(std::current_exception());
  }
}
