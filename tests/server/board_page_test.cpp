// The board's page as HTML: the games in play listed from what GET
// /api/live gives, each name escaped, with a watch link where the server
// serves the browser build.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "page.h"

namespace {

using nlohmann::json;

// One entry of the listing as the section reads it. The count of passes is what becomes the
// playing time shown: 60 passes make a second, so 125 * 60 + 30 is 125.5 s and must read 2:05, the
// half second dropped.
json game(int64_t id, const std::string& name, int64_t passes, int64_t watchers) {
  return {{"id", id}, {"name", name}, {"started", "2027-01-04T23:50:00Z"}, {"watchers", watchers}, {"passes", passes}};
}

TEST(BoardPage, TheGamesInPlayAreListedEachWithItsWatchLink) {
  struct Case {
    const char* what;
    json listing;
    bool can_watch;
    // Each text here must be found somewhere in the HTML, in no set order; those in not_shown must
    // be absent. An empty list checks nothing.
    std::vector<std::string> shown;
    std::vector<std::string> not_shown;
  } cases[] = {
      {"none in play", {{"games", json::array()}}, true, {}, {"Playing now", "<table>"}},
      {"one, watched by two",
       {{"games", {game(7, "ADA", 125 * 60 + 30, 2)}}},
       true,
       {"<h2>Playing now</h2>", "<td class=\"name\">ADA</td>", "<td>2:05</td>", "<td>2027-01-04T23:50:00Z</td>",
        "<td>2</td>", "<a href=\"/play/?live=7\">watch</a>"},
       {}},
      {"a name to escape",
       {{"games", {game(9, "<b>&'x\"", 0, 0)}}},
       true,
       {"&lt;b&gt;&amp;&#39;x&quot;", "<td>0:00</td>"},
       {"<b>&"}},
      {"newest first, as listed",
       {{"games", {game(12, "NEWER", 600, 0), game(11, "OLDER", 60, 1)}}},
       true,
       {"/play/?live=12", "/play/?live=11"},
       {}},
      {"no browser build served", {{"games", {game(7, "ADA", 60, 0)}}}, false, {"ADA", "<td>0:01</td>"}, {"/play/"}},
  };
  for (const Case& c : cases) {
    std::string html = live_games_section(c.listing, c.can_watch);
    for (const std::string& s : c.shown)
      EXPECT_NE(html.find(s), std::string::npos) << c.what << ": " << s << "\n" << html;
    for (const std::string& s : c.not_shown) EXPECT_EQ(html.find(s), std::string::npos) << c.what << ": " << s;
  }
  // The loop above proves only that both links are there, so the order is checked here. The index
  // 3 names the case with two games: a case put in before it moves the index.
  std::string two = live_games_section(cases[3].listing, true);
  EXPECT_LT(two.find("NEWER"), two.find("OLDER"));
}

}  // namespace
