/*
 * Builds the score server out of its parts and turns HTTP requests into calls on them. The
 * constructor opens the storage, hands it to the daily calendar, the submission desk, the live
 * games and the board caches, installs the routes and then starts listening for news. run() holds
 * the calling thread: it starts the workers and a sweeper of idle live games, serves until
 * stopped, then joins them. A submission passes two steps, admit_submission on its head and
 * submission on its body. stopping_ is the flag by which stop() reaches the threads.
 */
#include "score_server.h"

#include <nlohmann/json.hpp>

#include "board_json.h"
#include "daily_routes.h"
#include "listing_bounds.h"
#include "page.h"
#include "submission.h"
#include "verifier_check.h"
#include "web_answer.h"

namespace {

using nlohmann::json;

HttpResponse json_answer(int status, const json& body) { return {status, "application/json", json_text(body)}; }

HttpResponse error_answer(int status, const std::string& why) { return json_answer(status, {{"error", why}}); }

// Zero stands for none in both fields, so a header is set only for a value above it: an answer
// with id 7 gets Location /api/games/7, a refused one with id 0 gets no Location.
HttpResponse submission_answer(const SubmissionAnswer& answer) {
  HttpResponse r(answer.status, "application/json", answer.body);
  if (answer.retry_after_seconds > 0) r.set("Retry-After", std::to_string(answer.retry_after_seconds));
  if (answer.id > 0) r.set("Location", "/api/games/" + std::to_string(answer.id));
  return r;
}

// A game's replay never changes: kept by browsers and proxies for a year.
HttpResponse replay_answer(std::string replay) {
  HttpResponse r(200, "text/plain; charset=us-ascii", std::move(replay));
  r.set("Cache-Control", "public, max-age=31536000, immutable");
  return r;
}

// Rethrows the stored exception to sort it by type. A storage failure gets the same answer, by way
// of unavailable(), as a submission that meets one; other standard exceptions become a 500 with
// their text.
HttpResponse fault_answer(const std::exception_ptr& fault) {
  try {
    std::rethrow_exception(fault);
  } catch (const StorageError& e) {
    return submission_answer(unavailable(e));
  } catch (const std::exception& e) {
    return error_answer(500, e.what());
  }
}

// The figures are null unless the game is verified, so a client cannot take the stored numbers of
// a queued or refused game for a result. The rank needs both a verified game and a rank passed in.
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

}  // namespace

// Members are built in the order the header declares them, not the order of this list, and the
// list relies on it: daily_, desk_, live_ and both caches take *storage_, and scores_page_ asks
// web_.
ScoreServer::ScoreServer(const ServerSettings& settings)
    : settings_(settings),
      storage_(open_storage(settings.db_url, settings.connections)),
      daily_(settings.daily_secret_file.empty() ? storage_->daily_secret(make_daily_secret())
                                                : read_daily_secret(settings.daily_secret_file),
             [] {
               using namespace std::chrono;
               // The calendar's clock: milliseconds since 1970, UTC.
               return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
             }),
      desk_(*storage_, {}, &daily_),
      live_(*storage_, desk_, settings.live),
      web_(settings.web_dir),
      scores_json_(*storage_, [](const ScorePage& page, int64_t, int64_t) { return json_text(board_json(page)); }),
      scores_page_(*storage_,
                   [can_watch = !web_.empty()](const ScorePage& page, int64_t limit, int64_t offset) {
                     // The cache passes the limit before the offset, while leaderboard_board takes
                     // the offset first. can_watch is read once, when the cache is built.
                     return leaderboard_board(page, offset, limit, can_watch);
                   }),
      limiter_(settings.submissions_per_minute, settings.submission_burst),
      router_(error_answer, fault_answer),
      http_(
          [&] {
            // The caller's settings are kept but for the body limit, which is replaced whatever it
            // was.
            HttpSettings h = settings.http;
            h.max_body_bytes = kMaxSubmissionBytes;
            return h;
          }(),
          router_) {
  install_routes();
  // One hearer for all that this server hears, each channel to its own.
  storage_->listen([this, &storage = *storage_](const std::string& channel, const std::string& payload) {
    // Reached by the captured reference, not through storage_: the destructor's reset() clears
    // that pointer before it destroys the storage, whose listener may still be calling here.
    storage.board_heard(channel, payload);
    // The storage is told of every channel; the live games hear of their own and of an empty
    // channel name.
    if (channel.empty() || channel == kLiveChannel) live_.heard(channel, payload);
  });
}

// The storage first: its listener's thread stops before what it tells goes.
ScoreServer::~ScoreServer() { storage_.reset(); }

// Without HTTP there is no address to bind, so a server of workers alone reports success and
// leaves error as it was.
bool ScoreServer::bind(std::string& error) { return !settings_.serve_http || http_.bind(error); }

void ScoreServer::run() {
  std::vector<std::thread> workers;
  workers.reserve(static_cast<size_t>(settings_.workers));
  for (int i = 0; i < settings_.workers; ++i) {
    // The workers share stopping_ and have to return once it is set, or the joins at the end of
    // run() would wait for ever.
    workers.emplace_back([this] { run_worker(*storage_, settings_.worker, stopping_); });
  }
  if (settings_.serve_http) {
    // Live games that send nothing are ended, on every server: whichever
    // sweeps first ends each.
    workers.emplace_back([this] {
      // Sleeps at most 50 ms at a time, so that a stop is noticed soon however far apart the
      // sweeps are: with one every 5000 ms the loop wakes about a hundred times in between.
      auto pause = std::chrono::milliseconds(std::min<int64_t>(live_.sweep_ms(), 50));
      auto next = std::chrono::steady_clock::now();
      while (!stopping_) {
        if (std::chrono::steady_clock::now() >= next) {
          try {
            live_.sweep();
          } catch (const StorageError&) {
            // The database is away: swept once it is back.
          }
          // Counted from the end of the sweep, and after a failed one too, so a slow or absent
          // database is not asked again at once.
          next = std::chrono::steady_clock::now() + std::chrono::milliseconds(live_.sweep_ms());
        }
        std::this_thread::sleep_for(pause);
      }
    });
    http_.run();
  } else {
    while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Set here as well as in stop(): should http_.run() return by itself, the threads must still be
  // told to end before they are joined.
  stopping_ = true;
  for (std::thread& t : workers) t.join();
}

// The flag ends the workers and the sweeper, http_.stop() the serving. The threads are joined by
// run(), not here.
void ScoreServer::stop() {
  stopping_ = true;
  http_.stop();
}

// An empty result lets the request go on to submission(); anything else is the refusal to send.
std::optional<HttpResponse> ScoreServer::admit_submission(const HttpRequest& head) {
  if (head.header("Content-Type").starts_with("multipart/form-data")) {
    return error_answer(400, "send the replay itself as the body, not as a form");
  }
  std::optional<std::string_view> name = head.param("name");
  // A name parameter wins over the header. submission() must choose in the same way, or it would
  // judge another name than the one admitted here.
  if (!checked_name(std::string(name ? *name : head.header("Zentharax-Name")))) {
    return error_answer(400, "a name of 1 to 16 printable ASCII characters is needed (name=...)");
  }
  // Last: a request refused for its own fault costs the address nothing.
  if (std::optional<int> wait = limiter_.wait_for(head.client)) {
    HttpResponse r =
        error_answer(429, "too many submissions from this address: try again in " + std::to_string(*wait) + " s");
    r.set("Retry-After", std::to_string(*wait));
    return r;
  }
  return std::nullopt;
}

// The name is read and checked again, since admit_submission hands on no more than its verdict.
// The day may be left out, but a malformed one is refused, not ignored.
HttpResponse ScoreServer::submission(const HttpRequest& request) {
  std::optional<std::string_view> raw = request.param("name");
  std::optional<std::string> name = checked_name(std::string(raw ? *raw : request.header("Zentharax-Name")));
  if (!name) return error_answer(400, "a name of 1 to 16 printable ASCII characters is needed (name=...)");
  std::optional<DailyDay> day;
  if (std::optional<std::string_view> text = request.param("day")) {
    day = parse_day(*text);
    if (!day) return error_answer(400, "day must be a date, YYYY-MM-DD");
  }
  return submission_answer(desk_.submit(*name, request.client, request.body, day));
}

// Both checks are made and reported even if the first fails; either one turns the answer into a
// 503.
HttpResponse ScoreServer::health() {
  json said;
  bool ok = true;
  try {
    // The version itself is dropped: the call is made to see whether the storage answers.
    storage_->schema_version();
    said["storage"] = "ok";
  } catch (const StorageError& e) {
    said["storage"] = e.what();
    ok = false;
  }
  if (settings_.workers == 0) {
    // ok is left alone: a server without workers has no need of the verifier.
    said["verifier"] = "no workers in this server";
  } else {
    // The check runs the verifier on a game: at most once a minute, however
    // often the health is asked.
    std::lock_guard lock(health_mutex_);
    auto now = std::chrono::steady_clock::now();
    // A failure is kept as long as a success: if the verifier is mended 10 s after a failed check,
    // it is reported as failing for about 50 s more.
    if (!verifier_checked_ || now - *verifier_checked_ > std::chrono::minutes(1)) {
      // Run under the lock, so requests that come meanwhile wait and then take this result instead
      // of starting a verifier each.
      verifier_fault_ = verifier_fault(settings_.worker.limits);
      verifier_checked_ = now;
    }
    said["verifier"] = verifier_fault_ ? *verifier_fault_ : "ok";
    ok = ok && !verifier_fault_;
  }
  return json_answer(ok ? 200 : 503, said);
}

void ScoreServer::install_routes() {
  HttpRouter& r = router_;
  install_daily_routes(r, daily_, *storage_, !web_.empty());
  live_.install(r);
  using Captures = std::vector<std::string>;
  r.post(
      "/api/games", [this](const HttpRequest& request, const Captures&) { return submission(request); },
      [this](const HttpRequest& head) { return admit_submission(head); });

  r.get("/api/games/{digits}", [this](const HttpRequest&, const Captures& id_text) {
    std::optional<int64_t> id = parse_count(id_text[0], INT64_MAX);
    // An id that parse_count refuses is answered like one that no game has, with a 404.
    std::optional<GameWithRank> g = id ? storage_->game_with_rank(*id) : std::nullopt;
    if (!g) return error_answer(404, "no such game");
    return json_answer(200, game_json(g->game, g->rank));
  });

  r.get("/api/games/{digits}/replay", [this](const HttpRequest&, const Captures& id_text) {
    std::optional<int64_t> id = parse_count(id_text[0], INT64_MAX);
    std::optional<std::string> replay = id ? storage_->replay(*id) : std::nullopt;
    if (!replay) return error_answer(404, "no such game");
    HttpResponse res = replay_answer(std::move(*replay));
    // id is set whenever a replay was found. Game 12 is saved as zentharax-12.replay.
    res.set("Content-Disposition", "attachment; filename=\"zentharax-" + std::to_string(*id) + ".replay\"");
    return res;
  });

  // For load balancers: 200 while this server can do its work, else 503
  // with what is wrong.
  r.get("/api/health", [this](const HttpRequest&, const Captures&) { return health(); });

  r.get("/api/scores", [this](const HttpRequest& req, const Captures&) {
    ListingBounds b = listing_bounds(req);
    if (!b.refused.empty()) return error_answer(400, b.refused);
    return HttpResponse(200, "application/json", scores_json_.page(b.limit, b.offset));
  });

  r.get("/", [this](const HttpRequest& req, const Captures&) {
    ListingBounds b = listing_bounds(req);
    if (!b.refused.empty()) return error_answer(400, b.refused);
    // Without a limit of its own the page shows kMaxPageSize games, where /api/scores keeps the
    // default that listing_bounds gave.
    if (!req.param("limit")) b.limit = kMaxPageSize;
    bool can_watch = !web_.empty();
    // The top and the live games are put together for each request; the board comes from its
    // cache.
    HttpResponse page(200, "text/html; charset=utf-8",
                      leaderboard_top(can_watch) + live_games_section(live_.in_play_listing(), can_watch) +
                          *scores_page_.page(b.limit, b.offset));
    page.set("Content-Security-Policy", leaderboard_policy());
    return page;
  });

  // The browser build, and beside it each game's replay as game-ID.replay:
  // the page plays a file named beside itself.
  r.get("/play/game-{digits}.replay", [this](const HttpRequest&, const Captures& id_text) {
    std::optional<int64_t> id = parse_count(id_text[0], INT64_MAX);
    std::optional<std::string> replay = id ? storage_->replay(*id) : std::nullopt;
    if (!replay) return error_answer(404, "no such game");
    // No Content-Disposition here, unlike the API's replay: this one is for the page to play, not
    // for the browser to save.
    return replay_answer(std::move(*replay));
  });
  r.get("/play/{file}", [this](const HttpRequest& req, const Captures& name) {
    const WebFile* file = web_.find(name[0]);
    if (!file) return error_answer(404, "no such file");
    HttpResponse answer = web_file_answer(*file, req);
    // The game's page may be framed by this site only.
    if (file->content_type.starts_with("text/html")) answer.set("Content-Security-Policy", "frame-ancestors 'self'");
    return answer;
  });
  // Both names get the same SVG; the content type, not the .ico ending, tells the browser what it
  // is.
  for (const char* icon : {"/favicon.ico", "/favicon.svg"}) {
    r.get(icon, [](const HttpRequest&, const Captures&) {
      HttpResponse res(200, "image/svg+xml", favicon_svg());
      res.set("Cache-Control", "public, max-age=86400");
      return res;
    });
  }
  // The slash matters: a browser resolves relative names against the last one, so from /play the
  // files beside the page would be looked for at the root.
  r.get("/play", [](const HttpRequest&, const Captures&) {
    HttpResponse res(302, "text/plain", "/play/");
    res.set("Location", "/play/");
    return res;
  });
}
