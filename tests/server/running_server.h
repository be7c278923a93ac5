// A score server run in the test's process on 127.0.0.1, port 0, with the
// real verifier, and a client to it: on a new database of the engine, unless
// adjust names one.
#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "score_server.h"
#include "server_test_support.h"

// Starts a score server on a thread of its own and gives tests a client to it, along with helpers
// that submit a game and poll for its verdict. The constructor fills in the settings, lets adjust
// change them, then binds, runs the server and connects the client, in that order. The destructor
// stops the server and joins its thread.
class RunningServer {
 public:
  explicit RunningServer(const std::string& engine, double per_minute = 0, int workers = 3, int client_timeout = 10,
                         const std::string& web_dir = "", const std::function<void(ServerSettings&)>& adjust = {}) {
    ServerSettings s;
    s.web_dir = web_dir;
    s.http.request_seconds = client_timeout;
    // Port 0 lets the system pick a free one, so servers can run side by side; port() tells which
    // it was.
    s.http.port = 0;
    s.workers = workers;
    s.http.threads = 2;
    s.connections = 4;
    s.submissions_per_minute = per_minute;
    s.submission_burst = 2;
    s.worker.limits.program = verifier_path();
    s.worker.idle_poll_ms = 20;
#if defined(__SANITIZE_ADDRESS__)
    s.worker.limits.memory_mb = 0;
#endif
    // Runs after the defaults so it can override them, and before the database is chosen, so a new
    // one is made only if it named none.
    if (adjust) adjust(s);
    if (s.db_url.empty()) s.db_url = new_database_url(engine);
    url_ = s.db_url;
    server_ = std::make_unique<ScoreServer>(s);
    std::string error;
    // Binding before the thread starts makes the port known to the client and lets a failure throw
    // here, with no thread left to join.
    if (!server_->bind(error)) throw std::runtime_error(error);
    thread_ = std::thread([this] { server_->run(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    client_->set_read_timeout(30, 0);
  }
  ~RunningServer() {
    // run() has to return before the join can; destroying a thread still joinable would terminate
    // the process.
    server_->stop();
    thread_.join();
  }
  httplib::Client& client() { return *client_; }
  int port() const { return server_->port(); }
  const std::string& database_url() const { return url_; }

  httplib::Result submit(const std::string& body, const std::string& name = "ANNA") {
    return client_->Post("/api/games?name=" + httplib::detail::encode_query_param(name), body, "text/plain");
  }
  // The game's record once it has a verdict (bounded wait).
  nlohmann::json verdict(int64_t id) {
    nlohmann::json game;
    // 1500 tries 20 ms apart make the 30 s of the error below.
    for (int i = 0; i < 1500; ++i) {
      auto r = client_->Get("/api/games/" + std::to_string(id));
      if (!r || r->status != 200) throw std::runtime_error("no such game");
      game = nlohmann::json::parse(r->body);
      if (game["status"] != "queued") return game;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("no verdict in 30 s");
  }
  int64_t submitted_id(const httplib::Result& r) {
    if (!r || r->status != 202) throw std::runtime_error("not accepted: " + (r ? r->body : std::string("no answer")));
    return nlohmann::json::parse(r->body)["id"].get<int64_t>();
  }

 private:
  std::string url_;
  std::unique_ptr<ScoreServer> server_;
  std::thread thread_;
  std::unique_ptr<httplib::Client> client_;
};
