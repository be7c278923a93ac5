/*
 * Serves live games over HTTP: opens them, takes their lines, lists those in play and streams them
 * to watchers. install() ties each path to its handler. post_lines() checks a request, charges it
 * to rates_, appends through storage_, hands the new lines to hub_ and, once the final line is
 * kept, goes on to finish(), which submits the stored text through desk_ and then ends the game.
 * Idle games are ended by sweep(), which has to be run again and again.
 */
#include "live_routes.h"

#include <nlohmann/json.hpp>

#include "board_json.h"
#include "daily.h"
#include "listing_bounds.h"
#include "live_posting.h"

namespace {

using nlohmann::json;
using Captures = std::vector<std::string>;

// The games listed in play, newest first.
constexpr int64_t kMostListed = 100;
// A watcher turned away for the bound tries again after this.
constexpr int kWatchersRetrySeconds = 10;

HttpResponse json_answer(int status, const json& body) { return {status, "application/json", json_text(body)}; }

// The fields in more go out beside "error", so a refusal can still tell the client how many lines
// are kept (acked).
HttpResponse refused(int status, const std::string& why, json more = json::object()) {
  more["error"] = why;
  return json_answer(status, more);
}

HttpResponse retry_later(int status, const std::string& why, int seconds, json more = json::object()) {
  HttpResponse r = refused(status, why, std::move(more));
  r.set("Retry-After", std::to_string(seconds));
  return r;
}

// The route lets through digits of any length; a number too big for int64_t gives nothing here,
// and the handlers answer that with 404.
std::optional<int64_t> captured_id(const Captures& captures) { return parse_count(captures[0], INT64_MAX); }

}  // namespace

LiveRoutes::LiveRoutes(Storage& storage, SubmissionDesk& desk, const LiveBounds& bounds)
    : storage_(storage), desk_(desk), bounds_(bounds), hub_(storage, bounds), rates_(bounds) {}

// A quarter of the idle bound, so a game outlives it by little, held between 10 ms and 1 s: 2,000
// ms gives 500, and 60,000 ms gives 15,000, cut to 1,000.
int64_t LiveRoutes::sweep_ms() const { return std::clamp<int64_t>(bounds_.idle_ms / 4, 10, 1000); }

void LiveRoutes::sweep() {
  // Their watchers hear of it as every server's do.
  storage_.abandon_idle_live(bounds_.idle_ms);
  rates_.forget_idle();
}

// A missing name is checked as an empty one, so both get the same 400. The day is optional, but
// one that does not parse is refused rather than dropped.
HttpResponse LiveRoutes::open(const HttpRequest& request) {
  std::optional<std::string_view> raw = request.param("name");
  std::optional<std::string> name = checked_name(std::string(raw ? *raw : ""));
  if (!name) return refused(400, "a name of 1 to 16 printable ASCII characters is needed (name=...)");
  std::optional<int32_t> day;
  if (std::optional<std::string_view> text = request.param("day")) {
    std::optional<DailyDay> parsed = parse_day(*text);
    if (!parsed) return refused(400, "day must be a date, YYYY-MM-DD");
    day = parsed->number;
  }
  std::string key = make_live_key();
  // Storage is given only the key's hash; the key itself goes out once, in the answer below, and
  // post_lines hashes what a client sends to compare.
  int64_t id = storage_.open_live({*name, content_hash(key), request.client, day}, bounds_.games_per_address);
  if (id == 0) {
    return retry_later(
        429, "this address has " + std::to_string(bounds_.games_per_address) + " live games in play: end one first",
        static_cast<int>(bounds_.idle_ms / 1000));
  }
  std::string at = std::to_string(id);
  HttpResponse r = json_answer(
      201, {{"id", id}, {"key", key}, {"watch", "/play/?live=" + at}, {"stream", "/api/live/" + at + "/stream"}});
  r.set("Location", "/api/live/" + at);
  return r;
}

// Everything that can be judged from the request alone is refused before rates_ or storage_ is
// touched. After that, refusals carry acked where the client needs it to know which line to send
// next.
HttpResponse LiveRoutes::post_lines(const HttpRequest& request, int64_t id) {
  std::optional<std::string_view> from_text = request.param("from");
  std::optional<int64_t> from = from_text ? parse_count(std::string(*from_text), INT64_MAX) : std::nullopt;
  if (!from) return refused(400, "from=N is needed: the index of the first line sent");
  std::optional<int32_t> score;
  if (std::optional<std::string_view> text = request.param("score")) {
    std::optional<int64_t> s = parse_count(std::string(*text), INT32_MAX);
    if (!s) return refused(400, "score must be a whole number");
    score = static_cast<int32_t>(*s);
  }
  PostedLines posted = read_posted_lines(request.body);
  if (!posted.fault.empty()) return refused(400, posted.fault);
  // Checked before the append: otherwise the final line would be kept with no score to submit the
  // game with.
  if (!posted.lines.empty() && posted.lines.back().final && !score) {
    return refused(400, "the final line comes with score=S, the game's score");
  }
  auto lines = static_cast<int64_t>(posted.lines.size());
  auto bytes = static_cast<int64_t>(request.body.size());
  // The whole request is charged before the append, and given back below if storage keeps none of
  // it, so a refused request does not use up the game's allowance.
  if (std::optional<int> wait = rates_.wait_for(id, lines, bytes)) {
    return retry_later(429, "lines sent faster than a game plays: send them again in " + std::to_string(*wait) + " s",
                       *wait);
  }
  LiveAppended done = storage_.append_live(id, content_hash(posted.key), *from, posted.lines,
                                           static_cast<int64_t>(kMaxSubmissionBytes));
  json acked = {{"acked", done.game.lines}};
  using Outcome = LiveAppended::Outcome;
  if (done.outcome != Outcome::kept) rates_.give_back(id, lines, bytes);
  switch (done.outcome) {
    case Outcome::unknown:
      return refused(404, "no such live game");
    case Outcome::wrong_key:
      return refused(403, "the key is not this game's");
    case Outcome::ended:
      // A game that ended without a kept game has 0 here, and the field is left out.
      if (done.game.game > 0) acked["game"] = done.game.game;
      return refused(410, std::string("the game has ended (") + live_end_name(done.game.ended) + ")", acked);
    case Outcome::gap:
      return refused(409, "lines are missing before from=" + std::to_string(*from) + ": send from acked", acked);
    case Outcome::after_final:
      return refused(410, "the game's final line is kept: nothing comes after it", acked);
    case Outcome::too_big:
      return refused(413, "a live game is at most " + std::to_string(kMaxSubmissionBytes) + " bytes", acked);
    case Outcome::kept:
      break;
  }
  // Lines sent again are not handed on twice: only the last done.added of them are new. With 10
  // lines kept, from=8 and 5 lines sent, 3 are added, the game has 13, and the new ones start at
  // index 13 - 3 = 10.
  if (done.added > 0) {
    std::vector<LiveLine> added(posted.lines.end() - done.added, posted.lines.end());
    hub_.kept(id, done.game.lines - done.added, added);
  }
  // This looks at the stored game, not at the lines just sent, so a repeated request can still end
  // a game whose final line was kept earlier.
  if (done.game.complete) {
    if (!score) return refused(400, "the game's final line is kept: send score=S to end it", acked);
    return finish(request, done.game, *score, done.game.lines);
  }
  return json_answer(200, {{"acked", done.game.lines}, {"watchers", hub_.watchers(id)}});
}

// Builds the submission from the stored lines, not from the request, which may have brought only
// the last few. The order matters: the game is ended only after the desk has answered, so a 5xx
// leaves it in play for another try.
HttpResponse LiveRoutes::finish(const HttpRequest& request, const LiveGame& game, int32_t score, int64_t acked) {
  std::vector<std::string> lines = storage_.live_lines(game.id, 0);
  std::optional<std::string> header = lines.empty() ? std::nullopt : header_with_score(lines[0], score);
  json answer = {{"acked", acked}, {"watchers", hub_.watchers(game.id)}};
  if (!header) {
    storage_.end_live(game.id, LiveEnd::finished, 0);
    return refused(400, "line 0 is not a game's header with score=0", answer);
  }
  std::string text = *header + "\n";
  for (size_t i = 1; i < lines.size(); ++i) text += lines[i] + "\n";
  std::optional<DailyDay> day;
  if (game.day) day = DailyDay{*game.day};
  SubmissionAnswer submitted = desk_.submit(game.name, request.client, text, day);
  json verdict = json::parse(submitted.body, nullptr, false);
  if (submitted.status >= 500) {
    // Not taken now: the game stays as it is, and the request sent again
    // submits it then.
    HttpResponse r = refused(submitted.status, verdict.value("error", "the board cannot take the game now"), answer);
    if (submitted.retry_after_seconds > 0) r.set("Retry-After", std::to_string(submitted.retry_after_seconds));
    return r;
  }
  // A refusal below 500 ends the game too, with the id 0; a later post is then answered 410
  // without a "game" field.
  storage_.end_live(game.id, LiveEnd::finished, submitted.id);
  if (submitted.id == 0) return refused(submitted.status, verdict.value("error", "the board refused the game"), answer);
  answer["game"] = submitted.id;
  answer["status"] = verdict.value("status", "queued");
  return json_answer(200, answer);
}

nlohmann::json LiveRoutes::in_play_listing() {
  json games = json::array();
  for (const LiveGame& g : storage_.live_games_in_play(kMostListed)) {
    games.push_back({{"id", g.id},
                     {"name", g.name},
                     {"started", utc_date(g.started_ms)},
                     {"watchers", hub_.watchers(g.id)},
                     {"passes", g.polls}});
  }
  return {{"games", games}};
}

HttpResponse LiveRoutes::stream(const HttpRequest& request, int64_t id) {
  std::string_view last = request.header("Last-Event-ID");
  std::optional<std::string_view> after_param = request.param("after");
  // The header goes before the parameter: a browser's EventSource reconnects to the same URL, so
  // after= still names the old place while Last-Event-ID names the last line it got.
  std::optional<std::string_view> after_text = !last.empty() ? std::optional(last) : after_param;
  int64_t next = 0;
  if (after_text) {
    std::optional<int64_t> after = parse_count(std::string(*after_text), INT64_MAX - 1);
    if (!after) return refused(400, "Last-Event-ID (or after=) is the index of the last line had");
    next = *after + 1;
  }
  LiveHub::Watch watch = hub_.watch(id, next);
  // Tested before the missing stream, so that a full server answers 503 and not that the game does
  // not exist.
  if (watch.full) {
    return retry_later(503, "this server has as many watchers as it takes: try again later", kWatchersRetrySeconds);
  }
  if (!watch.stream) return refused(404, "no such live game");
  HttpResponse r(200, "text/event-stream", "");
  r.set("Cache-Control", "no-cache");
  r.stream = watch.stream;
  return r;
}

// The handlers hold this, so the object must outlive the router's use of them and must not be
// moved.
void LiveRoutes::install(HttpRouter& router) {
  router.post("/api/live", [this](const HttpRequest& request, const Captures&) { return open(request); });
  router.post("/api/live/{digits}/lines", [this](const HttpRequest& request, const Captures& c) {
    std::optional<int64_t> id = captured_id(c);
    return id ? post_lines(request, *id) : refused(404, "no such live game");
  });
  router.get("/api/live", [this](const HttpRequest&, const Captures&) { return json_answer(200, in_play_listing()); });
  router.get("/api/live/{digits}/stream", [this](const HttpRequest& request, const Captures& c) {
    std::optional<int64_t> id = captured_id(c);
    return id ? stream(request, *id) : refused(404, "no such live game");
  });
}
