/*
 * Serves the game API and the leaderboard over HTTP and runs the verifying workers beside it, all
 * on one storage. A submission passes the rate limit, the name check and the body checks, in that
 * order, before it is stored as queued for the workers. Listings go through two caches, one
 * rendering JSON and one HTML. Handlers let storage errors escape to one exception handler, which
 * turns them into a 503. Call bind() before run(); stop() ends the listener and sets the flag the
 * workers are given.
 */
#include "score_server.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <sys/socket.h>

#include <charconv>
#include <cstdlib>

#include "page.h"
#include "submission.h"

namespace {

using nlohmann::json;

constexpr int64_t kMaxPageSize = 100;
constexpr int64_t kDefaultPageSize = 10;
constexpr int64_t kMaxOffset = int64_t{1} << 40;
constexpr size_t kRequestsPerConnection = 1000;

void send_json(httplib::Response& res, int status, const json& body) {
  res.status = status;
  // Replaces bytes that are not valid UTF-8 instead of throwing, so an odd string in a record
  // cannot turn the answer into an exception.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void send_error(httplib::Response& res, int status, const std::string& why) {
  send_json(res, status, {{"error", why}});
}

void send_unavailable(httplib::Response& res, const StorageError& e) {
  res.set_header("Retry-After", "1");
  send_error(res, 503, std::string("the database is not available, try again: ") + e.what());
}

// A whole non-negative decimal number, within most.
std::optional<int64_t> parse_count(const std::string& text, int64_t most) {
  int64_t v = 0;
  // Any eighteen digits fit in 64 bits, so from_chars cannot overflow; a 19-digit id is refused
  // here even when most is INT64_MAX.
  if (text.empty() || text.size() > 18) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character it cannot use, so "12x" leaves end short of the text
  // and is refused; it also takes a minus sign, hence the test of v.
  if (ec != std::errc() || end != text.data() + text.size() || v < 0 || v > most) return std::nullopt;
  return v;
}

// Score, wave and time are null until the game is verified, so the stored defaults of 0 are not
// shown as results. The rank may be missing even then, and is null too.
json game_json(const GameRecord& g, std::optional<int64_t> rank) {
  bool verified = g.status == GameStatus::verified;
  return {{"id", g.id},
          {"name", g.name},
          {"status", status_name(g.status)},
          {"reason", g.reason},
          {"score", verified ? json(g.score) : json(nullptr)},
          {"wave", verified ? json(g.wave) : json(nullptr)},
          {"play_seconds", verified ? json(g.play_seconds) : json(nullptr)},
          {"submitted", g.submitted},
          {"rank", verified && rank ? json(*rank) : json(nullptr)}};
}

std::string scores_json(const ScorePage& page) {
  json entries = json::array();
  for (const RankedGame& r : page.entries) {
    entries.push_back({{"rank", r.rank},
                       {"id", r.game.id},
                       {"name", r.game.name},
                       {"score", r.game.score},
                       {"wave", r.game.wave},
                       {"play_seconds", r.game.play_seconds},
                       {"submitted", r.game.submitted}});
  }
  return json{{"entries", entries}, {"total", page.total}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

// The members are built in header order: storage_ before the caches that refer to it, and web_
// before can_watch looks at it.
ScoreServer::ScoreServer(const ServerSettings& settings)
    : settings_(settings),
      storage_(open_storage(settings.db_url, settings.connections)),
      web_(settings.web_dir),
      scores_json_(*storage_, [](const ScorePage& page, int64_t, int64_t) { return scores_json(page); }),
      scores_page_(*storage_,
                   [can_watch = !web_.empty()](const ScorePage& page, int64_t limit, int64_t offset) {
                     // The cache hands over limit then offset, the page takes offset then limit;
                     // both are int64_t, so the compiler would not notice a swap.
                     return leaderboard_page(page, offset, limit, can_watch);
                   }),
      limiter_(settings.submissions_per_minute, settings.submission_burst),
      http_(std::make_unique<httplib::Server>()) {
  install_routes();
}

// Defined here, where httplib::Server is complete; the header only declares it, and the unique_ptr
// needs the whole type to delete it.
ScoreServer::~ScoreServer() = default;

bool ScoreServer::bind(std::string& error) {
  if (!settings_.serve_http) return true;
  if (settings_.port == 0) {
    port_ = http_->bind_to_any_port(settings_.host);
  } else if (http_->bind_to_port(settings_.host, settings_.port)) {
    port_ = settings_.port;
  } else {
    port_ = -1;
  }
  if (port_ <= 0) {
    error = "cannot listen on " + settings_.host + ":" + std::to_string(settings_.port);
    return false;
  }
  // The library listens with a backlog of 5: clients connecting together
  // beyond it lose their first packet and wait a second to send it again.
  // Listening again on the same socket only makes the backlog longer.
  if (listening_socket_ >= 0) ::listen(listening_socket_, SOMAXCONN);
  return true;
}

void ScoreServer::run() {
  std::vector<std::thread> workers;
  workers.reserve(static_cast<size_t>(settings_.workers));
  for (int i = 0; i < settings_.workers; ++i) {
    workers.emplace_back([this] { run_worker(*storage_, settings_.worker, stopping_); });
  }
  if (settings_.serve_http) {
    http_->listen_after_bind();
  } else {
    while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Set here as well because listen_after_bind() can return without stop() having been called. The
  // threads use storage_ and stopping_, so run() may not return before they end.
  stopping_ = true;
  for (std::thread& t : workers) t.join();
}

void ScoreServer::stop() {
  stopping_ = true;
  http_->stop();
}

void ScoreServer::install_routes() {
  httplib::Server& s = *http_;
  int threads = settings_.threads;
  s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  // A response goes out in more than one write: without this, each would
  // wait for the last one's acknowledgement (40 ms on Linux).
  s.set_tcp_nodelay(true);
  s.set_payload_max_length(kMaxSubmissionBytes);
  s.set_read_timeout(settings_.client_timeout_seconds, 0);
  s.set_write_timeout(settings_.client_timeout_seconds, 0);
  s.set_keep_alive_timeout(settings_.client_timeout_seconds);
  // The library's default closes a connection after every 5 requests, so a
  // busy client connects again and again.
  s.set_keep_alive_max_count(kRequestsPerConnection);
  // This callback replaces the library's own, so the defaults are applied by hand. It keeps the
  // socket for bind(), which lengthens the backlog.
  s.set_socket_options([this](int sock) {
    httplib::default_socket_options(sock);
    listening_socket_ = sock;
  });
  // Runs for error answers, including those the handlers made; apart from 413, a body already
  // there is left alone so that its reason reaches the client.
  s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.status == 413) {
      send_error(res, 413, "the body is larger than 4 MB");
    } else if (res.body.empty()) {
      send_error(res, res.status, "HTTP status " + std::to_string(res.status));
    }
  });
  s.set_exception_handler([](const httplib::Request&, httplib::Response& res, const std::exception_ptr& e) {
    // StorageError is itself a std::exception, so it has to be caught first to give 503 and not
    // 500.
    try {
      std::rethrow_exception(e);
    } catch (const StorageError& error) {
      send_unavailable(res, error);
    } catch (const std::exception& error) {
      send_error(res, 500, error.what());
    }
  });

  // The body read by our own reader: httplib's plain handlers refuse a
  // form-encoded body (curl's and libcurl's default type) over 8 KB.
  s.Post("/api/games", [this](const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader& read_body) {
    if (req.is_multipart_form_data()) {
      send_error(res, 400, "send the replay itself as the body, not as a form");
      return;
    }
    std::string client = req.remote_addr;
    if (settings_.behind_proxy && req.has_header("X-Forwarded-For")) {
      std::string chain = req.get_header_value("X-Forwarded-For");
      // The last entry is the one the nearest proxy added; those before it are whatever the
      // request brought. From "a, b" the key is " b", and without a comma the whole value is used.
      size_t comma = chain.rfind(',');
      client = chain.substr(comma == std::string::npos ? 0 : comma + 1);
    }
    // Asked before the body is read, so a refused submission is not read, hashed or stored.
    if (std::optional<int> wait = limiter_.wait_for(client)) {
      res.set_header("Retry-After", std::to_string(*wait));
      send_error(res, 429, "too many submissions from this address: try again in " + std::to_string(*wait) + " s");
      return;
    }
    std::string raw_name = req.has_param("name") ? req.get_param_value("name") : req.get_header_value("Zentharax-Name");
    std::optional<std::string> name = checked_name(raw_name);
    if (!name) {
      send_error(res, 400, "a name of 1 to 16 printable ASCII characters is needed (name=...)");
      return;
    }
    std::string content;
    // Returning false stops the read. The piece is appended before the test, so content can end
    // above the bound, which is how the check below tells too large from cut off.
    bool whole = read_body([&](const char* data, size_t length) {
      content.append(data, length);
      return content.size() <= kMaxSubmissionBytes;
    });
    // The reader stops at the bound, also when the length said nothing.
    if (content.size() > kMaxSubmissionBytes ||
        (!whole && std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10) > kMaxSubmissionBytes)) {
      // Also reached with little or no content, when the library refused the body for its declared
      // length.
      send_error(res, 413, "the body is larger than 4 MB");
      return;
    }
    if (!whole) {
      send_error(res, 400, "the body could not be read whole");
      return;
    }
    if (std::string fault = body_fault(content); !fault.empty()) {
      send_error(res, 400, fault);
      return;
    }
    // The hash identifies the replay: sending one again returns the first game's id and leaves its
    // name as it was, so a client may repeat a request whose answer it lost.
    Submitted submitted = storage_->submit(*name, content_hash(content), content);
    std::string status = "queued";
    if (submitted.already_there) {
      if (std::optional<GameRecord> g = storage_->game(submitted.id)) status = status_name(g->status);
    }
    res.set_header("Location", "/api/games/" + std::to_string(submitted.id));
    send_json(res, 202, {{"id", submitted.id}, {"status", status}});
  });

  s.Get(R"(/api/games/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
    std::optional<int64_t> id = parse_count(req.matches[1], INT64_MAX);
    std::optional<GameRecord> g = id ? storage_->game(*id) : std::nullopt;
    if (!g) return send_error(res, 404, "no such game");
    send_json(res, 200, game_json(*g, g->status == GameStatus::verified ? storage_->rank(g->id) : std::nullopt));
  });

  s.Get(R"(/api/games/(\d+)/replay)", [this](const httplib::Request& req, httplib::Response& res) {
    std::optional<int64_t> id = parse_count(req.matches[1], INT64_MAX);
    std::optional<std::string> replay = id ? storage_->replay(*id) : std::nullopt;
    if (!replay) return send_error(res, 404, "no such game");
    res.set_header("Content-Disposition", "attachment; filename=\"zentharax-" + std::to_string(*id) + ".replay\"");
    res.set_content(*replay, "text/plain; charset=us-ascii");
  });

  // limit and offset of a listing, or a 400 said.
  auto page_bounds = [](const httplib::Request& req, httplib::Response& res, int64_t& limit, int64_t& offset) {
    limit = kDefaultPageSize;
    offset = 0;
    if (req.has_param("limit")) {
      std::optional<int64_t> v = parse_count(req.get_param_value("limit"), kMaxPageSize);
      if (!v || *v == 0) {
        send_error(res, 400, "limit must be 1 to " + std::to_string(kMaxPageSize));
        return false;
      }
      limit = *v;
    }
    if (req.has_param("offset")) {
      std::optional<int64_t> v = parse_count(req.get_param_value("offset"), kMaxOffset);
      if (!v) {
        send_error(res, 400, "offset must be a whole number from 0");
        return false;
      }
      offset = *v;
    }
    return true;
  };

  s.Get("/api/scores", [this, page_bounds](const httplib::Request& req, httplib::Response& res) {
    int64_t limit = 0;
    int64_t offset = 0;
    if (!page_bounds(req, res, limit, offset)) return;
    res.set_content(*scores_json_.page(limit, offset), "application/json");
  });

  s.Get("/", [this, page_bounds](const httplib::Request& req, httplib::Response& res) {
    int64_t limit = 0;
    int64_t offset = 0;
    if (!page_bounds(req, res, limit, offset)) return;
    // page_bounds has filled in 10, the API's default; the HTML page shows 100 unless the request
    // names a limit.
    if (!req.has_param("limit")) limit = kMaxPageSize;
    res.set_content(*scores_page_.page(limit, offset), "text/html; charset=utf-8");
  });

  // The browser build, and beside it each game's replay as game-ID.replay:
  // the page plays a file named beside itself.
  s.Get(R"(/play/game-(\d+)\.replay)", [this](const httplib::Request& req, httplib::Response& res) {
    // This route is registered before the general /play/ one, whose pattern also matches
    // game-7.replay; the library takes the first match.
    std::optional<int64_t> id = parse_count(req.matches[1], INT64_MAX);
    std::optional<std::string> replay = id ? storage_->replay(*id) : std::nullopt;
    if (!replay) return send_error(res, 404, "no such game");
    res.set_content(*replay, "text/plain; charset=us-ascii");
  });
  s.Get(R"(/play/([A-Za-z0-9_.-]*))", [this](const httplib::Request& req, httplib::Response& res) {
    const WebFile* file = web_.find(req.matches[1]);
    if (!file) return send_error(res, 404, "no such file");
    res.set_content(file->body, file->content_type);
  });
  // With the closing slash the page's relative links resolve under /play/, not beside it.
  s.Get("/play", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/play/"); });
}
