// The score server: the HTTP API and page over one storage, and the worker
// threads that have each queued game verified.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board_cache.h"
#include "rate_limit.h"
#include "storage.h"
#include "web_files.h"
#include "worker.h"

namespace httplib {
class Server;
}

struct ServerSettings {
  std::string db_url;
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port
  bool serve_http = true;
  int workers = 2;
  int threads = 128;     // HTTP connections served at once
  int connections = 16;  // to the database
  double submissions_per_minute = 6;
  double submission_burst = 10;
  int client_timeout_seconds = 10;
  bool behind_proxy = false;  // the client is the last address in X-Forwarded-For
  std::string web_dir;        // the browser build, if any
  WorkerSettings worker;
};

class ScoreServer {
 public:
  // Opens the storage (migrating it) and reads the browser build; throws
  // StorageError or std::runtime_error with a readable reason.
  explicit ScoreServer(const ServerSettings& settings);
  ~ScoreServer();

  // Binds the address; false with a reason if it cannot.
  bool bind(std::string& error);
  int port() const { return port_; }
  // Serves (and runs the workers) until stop(); returns when stopped.
  void run();
  void stop();

  Storage& storage() { return *storage_; }

 private:
  void install_routes();

  ServerSettings settings_;
  std::unique_ptr<Storage> storage_;
  WebFiles web_;
  BoardCache scores_json_;
  BoardCache scores_page_;
  RateLimiter limiter_;
  std::unique_ptr<httplib::Server> http_;
  int port_ = 0;
  int listening_socket_ = -1;
  std::atomic<bool> stopping_{false};
};
