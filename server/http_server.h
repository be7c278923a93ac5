// The connections: HTTP/1.1 on a few threads that wait on no client. Any
// number of connections stay open at once (each costs memory, no thread);
// each request has a deadline for its whole head and body, each address a
// bound on its connections, and an answer that refuses a body leaves none
// of it to be read as another request. What a request means is the
// handler's (see http_message.h); nothing here knows a route.
#pragma once

#include <unistd.h>
#include <memory>
#include <string>

#include "http_message.h"

struct HttpSettings {
  std::string host = "127.0.0.1";
  int port = 8080;                   // 0: any free port
  int threads = 8;                   // each an event loop with connections of its own
  int request_seconds = 10;          // a request's head and body, and an answer's sending
  int idle_seconds = 60;             // a kept connection waiting for its next request
  int stream_poll_seconds = 15;      // an open answer's stream asked anyway when not woken
  int connections_per_address = 64;  // 0: no bound
  size_t max_body_bytes = 1 << 20;
  bool behind_proxy = false;   // the client is the last address in X-Forwarded-For
  int log_fd = STDERR_FILENO;  // a line per request; -1: none
};

class HttpServer {
 public:
  HttpServer(const HttpSettings& settings, HttpHandler& handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens; false with a reason if the address cannot be had (another
  // server on it included: the port is never shared).
  bool bind(std::string& error);
  int port() const;
  // Serves on settings.threads threads and one that accepts (this one)
  // until stop().
  void run();
  void stop();

  // The listener and what its connections share (opaque: Beast stays
  // out of this header).
  struct State;

 private:
  std::unique_ptr<State> state_;
};
