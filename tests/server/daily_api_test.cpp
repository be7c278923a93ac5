// The daily challenge over real HTTP on 127.0.0.1, with the real verifier
// and the simulator's bot playing the day's world.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "daily.h"
#include "running_server.h"
#include "score_server.h"
#include "server_test_support.h"
#include "state/game_state.h"

namespace {

using nlohmann::json;

// Wall-clock time in milliseconds since 1970, the unit day_at() takes. A steady clock would not
// do, since the day has to come out of it.
int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A day's game may be no longer than the time since its day opened, and
// the games here are up to 45 s long: a test of today's board begins once
// today is a minute old.
void wait_for_today_to_be_a_minute_old() {
  constexpr int64_t kMsPerDay = 24 * 3600 * 1000;
  constexpr int64_t kMinute = 60 * 1000;
  // Days are counted in UTC and each has 86,400,000 ms here, so the remainder is the time since
  // midnight. At 00:00:20 it is 20,000 and the sleep lasts the other 40,000 ms; from 00:01:00 on
  // there is no sleep.
  int64_t into_day = now_ms() % kMsPerDay;
  if (into_day < kMinute) std::this_thread::sleep_for(std::chrono::milliseconds(kMinute - into_day));
}

// A server of its own on a database, serving on a free port.
class DailyServer {
 public:
  // The database and the secret's file are put into the settings by a callback, so each test picks
  // them without RunningServer having to know of either.
  explicit DailyServer(const std::string& db_url, const std::string& secret_file = "")
      : server_("", 0, 2, 10, "", [&](ServerSettings& s) {
          s.db_url = db_url;
          s.daily_secret_file = secret_file;
        }) {}

  // The body of a GET that must answer 200.
  json get(const std::string& path) {
    auto r = server_.client().Get(path);
    // An httplib result is false when no answer came at all, so it is tested before its status is
    // read. Throwing ends the test with the path and the server's own words.
    if (!r || r->status != 200) throw std::runtime_error(path + ": " + (r ? r->body : std::string("no answer")));
    return json::parse(r->body);
  }
  int port() const { return server_.port(); }
  int status_of(const std::string& path) {
    auto r = server_.client().Get(path);
    // No answer gives 0, which is no HTTP status, so a comparison with an expected status then
    // fails instead of crashing.
    return r ? r->status : 0;
  }
  std::string page(const std::string& path) {
    auto r = server_.client().Get(path);
    if (!r || r->status != 200) throw std::runtime_error(path + ": no page");
    return r->body;
  }
  // Without a day the parameter is left out altogether, which leaves the server to know the day by
  // the game's start state. The name goes into the address as it is, so it must need no escaping.
  httplib::Result submit(const std::string& body, const std::string& name, const std::string& day = "") {
    return server_.client().Post("/api/games?name=" + name + (day.empty() ? "" : "&day=" + day), body, "text/plain");
  }
  // The verdict of a game that must be accepted (bounded wait).
  json verdict(const httplib::Result& sent) {
    // 202 says only that the game was taken and queued. Its body carries the id under which the
    // verdict is then asked for.
    if (!sent || sent->status != 202) throw std::runtime_error("not accepted: " + (sent ? sent->body : "no answer"));
    std::string path = "/api/games/" + std::to_string(json::parse(sent->body)["id"].get<int64_t>());
    // 1500 tries 20 ms apart make the 30 s named below, with the time of the requests on top. Any
    // status other than "queued" counts as a verdict, a rejection too, so callers check which one
    // they got.
    for (int i = 0; i < 1500; ++i) {
      json game = get(path);
      if (game["status"] != "queued") return game;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("no verdict in 30 s");
  }

 private:
  RunningServer server_;
};

// The one game a short bot run keeps playing the world of that seed (or the
// usual world, with no seed).
std::string bot_game(const std::string& seed, int passes) {
  // The seed goes to the simulator as decimal text, just as it is read from the server's JSON. The
  // number of passes sets the game's length: at 60 a second, 2000 passes are about 33 s and 2600
  // about 43 s.
  std::string options = "--bot --passes " + std::to_string(passes) + (seed.empty() ? "" : " --daily-seed " + seed);
  std::vector<KeptGame> kept = games_kept_by_sim(temporary_directory("daily"), options);
  // The tests send one replay and name it by what it is, so a run that kept none, or several, is
  // stopped here with its count.
  if (kept.size() != 1) throw std::runtime_error("a short bot run kept " + std::to_string(kept.size()) + " games");
  return kept[0].replay;
}

// The replay's first line that begins with "start ", or empty if there is none. Two games of one
// world must agree on it, whatever was played afterwards.
std::string start_line(const std::string& replay) {
  std::istringstream lines(replay);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("start ")) return line;
  }
  return "";
}

// Status and reason in one string, such as "400 not a game of ...", so that one comparison checks
// both. A body without an "error" field leaves just the status and a space.
std::string error_of(const httplib::Result& r) {
  if (!r) return "no answer";
  return std::to_string(r->status) + " " + json::parse(r->body).value("error", "");
}

// The parameter is the engine's name, from which each test makes a new database, so no test sees
// another's games.
class DailyApiTest : public testing::TestWithParam<std::string> {};

TEST_P(DailyApiTest, TheDaysGamesRankOnItsBoardAndNoOthers) {
  wait_for_today_to_be_a_minute_old();
  DailyServer server(new_database_url(GetParam()));
  DailyDay today = day_at(now_ms());
  json day = server.get("/api/daily");
  // The test may straddle midnight: take the day the server said.
  today = *parse_day(day["day"].get<std::string>());
  EXPECT_EQ(day["opens"], today.text() + "T00:00:00Z");
  EXPECT_EQ(day["closes"], DailyDay{today.number + 1}.text() + "T00:00:00Z");
  EXPECT_EQ(server.get("/api/daily/" + today.text()), day);
  // Taken from the server's answer and not computed here, as a player's game would get it.
  std::string seed = std::to_string(day["seed"].get<uint32_t>());

  // Same seed, different lengths: the replays must differ to count as two games, while their start
  // lines must be equal. Both lengths fit in the minute waited for above.
  std::string first = bot_game(seed, 2000);
  std::string second = bot_game(seed, 2600);
  ASSERT_NE(first, second);
  EXPECT_EQ(start_line(first), start_line(second));
  // Two replays without a start line would also compare equal, so the line's presence is checked
  // as well.
  ASSERT_FALSE(start_line(first).empty());
  // Sent as any game (the game's --submit has no other option) or for the day.
  json first_verdict = server.verdict(server.submit(first, "ANNA"));
  json second_verdict = server.verdict(server.submit(second, "ANNA", today.text()));
  // Asserted, not just expected: the scores compared below are there only if both games were
  // verified.
  ASSERT_EQ(first_verdict["status"], "verified") << first_verdict["reason"];
  ASSERT_EQ(second_verdict["status"], "verified") << second_verdict["reason"];

  const std::string board = "/api/daily/" + today.text() + "/scores";
  json scores = server.get(board);
  EXPECT_EQ(scores["day"], today.text());
  EXPECT_EQ(scores["total"], 2);
  ASSERT_EQ(scores["entries"].size(), 2u);
  json best = first_verdict["score"] > second_verdict["score"] ? first_verdict : second_verdict;
  EXPECT_EQ(scores["entries"][0]["id"], best["id"]);
  EXPECT_EQ(scores["entries"][0]["rank"], 1);
  EXPECT_EQ(scores["entries"][0]["score"], best["score"]);
  EXPECT_EQ(scores["entries"][0]["name"], "ANNA");
  EXPECT_EQ(scores["entries"][1]["rank"], 2);
  for (const char* field : {"wave", "play_seconds", "submitted"}) EXPECT_TRUE(scores["entries"][0].contains(field));
  // A rank is the place on the whole board, not on the page: the only entry of a page that skips
  // one game has rank 2.
  EXPECT_EQ(server.get(board + "?limit=1&offset=1")["entries"][0]["rank"], 2);

  // Sent for the day, each is refused with its reason; sent as any game,
  // the usual one is verified onto the main board and not the day's.
  std::string other_seed = bot_game(std::to_string(day["seed"].get<uint32_t>() ^ 1), 2000);
  std::string usual = bot_game("", 2000);
  // The day's own game with one value of its start state moved by 1: the right seed does not help
  // once the state is not exactly that day's.
  std::string changed = edited_replay(first, [](Replay&, GameState& g) { g.laser_x[0] += 1; });
  for (const std::string* game : {&other_seed, &usual, &changed}) {
    httplib::Result refused = server.submit(*game, "BEN", today.text());
    // The refusal is the answer to the POST itself, so there is no id and no verdict to wait for.
    EXPECT_EQ(error_of(refused), "400 not a game of the daily challenge of " + today.text() +
                                     ": its start state is not that day's world (another seed's, or changed)");
  }
  EXPECT_EQ(server.verdict(server.submit(usual, "BEN"))["status"], "verified");
  EXPECT_EQ(server.get(board)["total"], 2);
  // ANNA's two games and BEN's usual one make 3. The three refused submissions left nothing behind
  // on either board.
  EXPECT_EQ(server.get("/api/scores")["total"], 3);

  // The page: the seed, each name's best first, every game behind a link.
  std::string page = server.page("/daily");
  EXPECT_NE(page.find("seed " + seed), std::string::npos);
  // Both games are ANNA's, so the page by names counts one name, while the same page with
  // games=all counts two games.
  EXPECT_NE(page.find("1 names"), std::string::npos) << page;
  EXPECT_NE(server.page("/daily/" + today.text() + "?games=all").find("2 verified games"), std::string::npos);
  EXPECT_NE(server.page("/").find("href=\"/daily\""), std::string::npos);
}

TEST_P(DailyApiTest, AGameSentAfterItsDayClosedIsRefused) {
  DailyServer server(new_database_url(GetParam()));
  DailyDay today = *parse_day(server.get("/api/daily")["day"].get<std::string>());
  // Two days back, not one: yesterday's games may still be within the hour of grace. This day
  // closed as yesterday opened, at least 24 hours ago.
  DailyDay closed{today.number - 2};
  json day = server.get("/api/daily/" + closed.text());
  std::string game = bot_game(std::to_string(day["seed"].get<uint32_t>()), 2000);
  // Sent without a day, so the server has to find out from the start state alone which day the
  // game belongs to before it can refuse it as late.
  EXPECT_EQ(error_of(server.submit(game, "ANNA")), "400 the daily challenge of " + closed.text() + " closed at " +
                                                       DailyDay{closed.number + 1}.text() +
                                                       "T00:00:00Z; its games are taken until an hour after");
  EXPECT_EQ(server.get("/api/daily/" + closed.text() + "/scores")["total"], 0);
}

TEST_P(DailyApiTest, EveryServerOnADatabaseHasOneSecretAndAFileGivesAnother) {
  std::string url = new_database_url(GetParam());
  std::string path = temporary_directory("secret") + "/secret";
  // The file ends in a newline, but the seed expected below is that of the text without it: the
  // newline is no part of the secret.
  std::ofstream(path) << "a secret of the operator's own\n";
  uint32_t first = 0;
  {
    // This server is gone before the next one starts on the same database, so an equal seed can
    // come only from a secret that was stored.
    DailyServer server(url);
    first = server.get("/api/daily")["seed"];
  }
  DailyServer again(url);
  // On a database of its own, so that no secret kept by the other servers can play a part.
  DailyServer given(new_database_url(GetParam()), path);
  json day = again.get("/api/daily");
  EXPECT_EQ(day["seed"], first);
  DailyDay today = *parse_day(day["day"].get<std::string>());
  // The date is put in the path, not left to the server's clock, so all three seeds are of one day
  // even if midnight passes in between.
  EXPECT_EQ(given.get("/api/daily/" + today.text())["seed"], daily_seed("a secret of the operator's own", today));
  EXPECT_NE(given.get("/api/daily/" + today.text())["seed"], first);
}

INSTANTIATE_TEST_SUITE_P(Engines, DailyApiTest, testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST(DailyApi, ADayToComeOrNoDayIsNotTold) {
  DailyServer server(new_database_url("sqlite"));
  DailyDay today = *parse_day(server.get("/api/daily")["day"].get<std::string>());
  const std::string tomorrow = DailyDay{today.number + 1}.text();
  struct Case {
    std::string path;
    int status;
  };
  // The two refusals differ: 404 for a real date whose day has not opened, 400 for text that is no
  // date in full form or for a limit of 0. Past days are told right back to 1970-01-01, the
  // calendar's first.
  for (const Case& c : std::vector<Case>{{"/api/daily/" + tomorrow, 404},
                                         {"/api/daily/" + tomorrow + "/scores", 404},
                                         {"/daily/" + tomorrow, 404},
                                         {"/api/daily/2026-02-30", 400},
                                         {"/api/daily/2026-2-03", 400},
                                         {"/api/daily/" + today.text() + "/scores?limit=0", 400},
                                         {"/api/daily/1970-01-01", 200},
                                         {"/daily/" + today.text(), 200}}) {
    EXPECT_EQ(server.status_of(c.path), c.status) << c.path;
  }
}

// zentharax --daily with the server gone: one line that says so, and no game.
TEST(DailyGame, WithNoServerToAskDailySaysSoInOneLine) {
  if (game_path().empty()) GTEST_SKIP() << "zentharax is built without its network helper";
  int port = 0;
  {
    // Started only to learn a port that was free a moment ago. Once the block ends nothing listens
    // there, so connecting is refused at once and no timeout is waited out.
    DailyServer server(new_database_url("sqlite"));
    port = server.port();
  }
  // popen() gives the command's standard output only; 2>&1 adds the errors, so the line is caught
  // whichever way it is written.
  std::string command = game_path() + " --no-sound --daily --server http://127.0.0.1:" + std::to_string(port) + " 2>&1";
  std::FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string said;
  char buffer[512];
  // Read to the end before pclose(): closing the pipe early could kill the program in mid-write
  // and change its exit status.
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, p)) > 0;) said.append(buffer, got);
  int status = pclose(p);
  // pclose() returns a wait status, not the exit code, which has to be taken out of it.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(said.starts_with("zentharax: no daily challenge: cannot reach the score server at http://127.0.0.1:" +
                               std::to_string(port) + ": "))
      << said;
  // Exactly one newline means one line and no more, which the comparison of the beginning alone
  // would not show.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
