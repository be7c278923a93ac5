/*
 * Answers the daily challenge's URLs, as JSON and as an HTML page. A day named in a path first
 * goes through opened_day, which gives either the day or the refusal to send; the routes without a
 * day use the calendar's today and skip that check. Where scores are listed, the query's limit and
 * offset pick the rows the storage returns. The handlers keep no state of their own between
 * requests.
 */
#include "daily_routes.h"

#include "board_json.h"
#include "listing_bounds.h"
#include "page.h"

namespace {

using Captures = std::vector<std::string>;

// Does not check that the day has opened, so callers must: the seed goes out in the answer.
nlohmann::json day_json(DailyCalendar& daily, const DailyDay& day) {
  return {{"day", day.text()},
          {"seed", daily.seed(day)},
          {"opens", utc_date(day.opens_ms())},
          {"closes", utc_date(day.closes_ms())}};
}

HttpResponse json_answer(const nlohmann::json& body) { return {200, "application/json", json_text(body)}; }

// The day a path names (its three captured numbers), if it has opened; else
// the answer that says why not.
std::optional<DailyDay> opened_day(HttpRouter& router, DailyCalendar& daily, const Captures& parts,
                                   HttpResponse& refused) {
  // A {digits} capture may have any length, so matching the route proves no date: "2024", "05" and
  // "01" are joined to "2024-05-01" for parse_day to judge.
  std::optional<DailyDay> day = parse_day(parts[0] + "-" + parts[1] + "-" + parts[2]);
  if (!day) {
    refused = router.refusal(400, "a day is written YYYY-MM-DD");
  } else if (!daily.has_opened(*day)) {
    refused = router.refusal(404, "the daily challenge of " + day->text() + " has not opened");
    // Callers look only at whether a day came back, so a refused one has to be emptied here.
    day.reset();
  }
  return day;
}

std::string day_page(DailyCalendar& daily, Storage& storage, const DailyDay& day, const HttpRequest& request,
                     bool can_watch, std::string& refused) {
  ListingBounds b = listing_bounds(request);
  if (!b.refused.empty()) {
    refused = b.refused;
    return "";
  }
  if (!request.param("limit")) b.limit = kMaxPageSize;
  // Only the exact value "all" lists every game; a missing or different value gives one row for
  // each name.
  bool every_game = request.param("games") == "all";
  ScorePage page = every_game ? storage.daily_scores(day.number, b.limit, b.offset)
                              : storage.daily_best_of_names(day.number, b.limit, b.offset);
  // Ends ready for offset=N to be appended; the ampersand is escaped because the text goes into an
  // href attribute.
  std::string here = "/daily/" + day.text() + (every_game ? "?games=all&amp;" : "?");
  std::string html =
      page_head("ZENTHARAX daily challenge of " + day.text()) + "<p>The world of " + day.text() + " (UTC), seed " +
      std::to_string(daily.seed(day)) +
      ": every game of the day begins from it, the same for everyone, and every score here was "
      "re-run by the server. Play it with <code>zentharax --daily</code>; games are taken until " +
      utc_date(day.closes_ms() + kDailyGraceMs) + ".</p>\n<p>" +
      (every_game ? "Every game of the day. <a href=\"/daily/" + day.text() + "\">Each name's best game</a>."
                  : "Each name's best game of the day. <a href=\"/daily/" + day.text() +
                        "?games=all\">Every game of the day</a>.") +
      "</p>\n" + board_table(page, can_watch) + "<p>";
  if (b.offset > 0) {
    // Stepping back stops at zero: with a limit of 50, offset 120 leads to 70, and offset 30 leads
    // to 0.
    html += "<a href=\"" + here + "offset=" + std::to_string(b.offset > b.limit ? b.offset - b.limit : 0) +
            "\">better</a> ";
  }
  // With 120 rows and a limit of 50, offset 50 links on to 100, while offset 100 has no link since
  // 150 is past the total.
  if (b.offset + b.limit < page.total) {
    html += "<a href=\"" + here + "offset=" + std::to_string(b.offset + b.limit) + "\">more</a> ";
  }
  html += std::to_string(page.total) + (every_game ? " verified games" : " names") + "</p>\n<p><a href=\"/daily/" +
          DailyDay{day.number - 1}.text() + "\">the day before</a> <a href=\"/\">the hall of fame</a></p>\n";
  return html + "</body>\n</html>\n";
}

}  // namespace

// The handlers hold references, so the router, the calendar and the storage must stay in place for
// as long as requests are served; can_watch is copied.
void install_daily_routes(HttpRouter& router, DailyCalendar& daily, Storage& storage, bool can_watch) {
  router.get("/api/daily",
             [&daily](const HttpRequest&, const Captures&) { return json_answer(day_json(daily, daily.today())); });
  router.get("/api/daily/{digits}-{digits}-{digits}", [&router, &daily](const HttpRequest&, const Captures& parts) {
    HttpResponse refused;
    std::optional<DailyDay> day = opened_day(router, daily, parts, refused);
    return day ? json_answer(day_json(daily, *day)) : refused;
  });
  router.get("/api/daily/{digits}-{digits}-{digits}/scores",
             [&router, &daily, &storage](const HttpRequest& request, const Captures& parts) {
               HttpResponse refused;
               std::optional<DailyDay> day = opened_day(router, daily, parts, refused);
               // The day is judged before the bounds, so an unopened day answers 404 even when the
               // limit is bad too.
               if (!day) return refused;
               ListingBounds b = listing_bounds(request);
               if (!b.refused.empty()) return router.refusal(400, b.refused);
               nlohmann::json body = board_json(storage.daily_scores(day->number, b.limit, b.offset));
               body["day"] = day->text();
               return json_answer(body);
             });
  auto page = [&router, &daily, &storage, can_watch](const HttpRequest& request, const DailyDay& day) {
    std::string why;
    std::string html = day_page(daily, storage, day, request, can_watch, why);
    if (!why.empty()) return router.refusal(400, why);
    HttpResponse answer(200, "text/html; charset=utf-8", std::move(html));
    answer.set("Content-Security-Policy", leaderboard_policy());
    return answer;
  };
  // page is captured by copy, since the local one is gone once install_daily_routes returns.
  router.get("/daily",
             [&daily, page](const HttpRequest& request, const Captures&) { return page(request, daily.today()); });
  router.get("/daily/{digits}-{digits}-{digits}",
             [&router, &daily, page](const HttpRequest& request, const Captures& parts) {
               HttpResponse refused;
               std::optional<DailyDay> day = opened_day(router, daily, parts, refused);
               return day ? page(request, *day) : refused;
             });
}
