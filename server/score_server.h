// The score server: the HTTP API and page over one storage, and the worker
// threads that have each queued game verified.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "board_cache.h"
#include "daily_calendar.h"
#include "http_router.h"
#include "http_server.h"
#include "live_bounds.h"
#include "live_routes.h"
#include "rate_limit.h"
#include "storage.h"
#include "submission.h"
#include "web_files.h"
#include "worker.h"

struct ServerSettings {
  std::string db_url;
  HttpSettings http;
  bool serve_http = true;
  int workers = 2;
  int connections = 16;  // to the database
  double submissions_per_minute = 6;
  double submission_burst = 10;
  std::string web_dir;  // the browser build, if any
  // The daily challenge's secret from this file; else the database's own.
  std::string daily_secret_file;
  WorkerSettings worker;
  LiveBounds live;
};

class ScoreServer {
 public:
  // Opens the storage (migrating it) and reads the browser build; throws
  // StorageError or std::runtime_error with a readable reason.
  explicit ScoreServer(const ServerSettings& settings);
  ~ScoreServer();

  // Binds the address; false with a reason if it cannot.
  bool bind(std::string& error);
  int port() const { return http_.port(); }
  // Serves (and runs the workers) until stop(); returns when stopped.
  void run();
  void stop();

  Storage& storage() { return *storage_; }

 private:
  void install_routes();
  // The POST's head judged before its body is read.
  std::optional<HttpResponse> admit_submission(const HttpRequest& head);
  HttpResponse submission(const HttpRequest& request);
  // Whether the storage answers and the verifier can run.
  HttpResponse health();

  ServerSettings settings_;
  std::unique_ptr<Storage> storage_;
  DailyCalendar daily_;
  SubmissionDesk desk_;
  LiveRoutes live_;  // before http_: its watchers' streams go first
  WebFiles web_;
  BoardCache scores_json_;
  BoardCache scores_page_;
  RateLimiter limiter_;
  HttpRouter router_;
  HttpServer http_;
  std::atomic<bool> stopping_{false};
  std::mutex health_mutex_;
  std::optional<std::chrono::steady_clock::time_point> verifier_checked_;
  std::optional<std::string> verifier_fault_;
};
