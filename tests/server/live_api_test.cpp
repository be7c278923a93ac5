// Live games over real HTTP: a kept game's lines posted as a player's game
// posts them, refused as the bounds say, streamed to watchers from any line,
// and ended: on the board, or abandoned.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <thread>

#include "running_server.h"
#include "server_test_support.h"
#include "submission.h"

namespace {

using nlohmann::json;

// A kept game's lines as its live game sends them: score=0 in the header,
// and after each flush line with a clock one without (as the player's sends
// do), which the board's form of the game drops.
std::vector<std::string> live_lines_of(const std::string& replay) {
  std::vector<std::string> lines;
  std::istringstream in(replay);
  for (std::string line; std::getline(in, line);) {
    if (lines.empty()) line = std::regex_replace(line, std::regex(" score=[0-9]+"), " score=0");
    lines.push_back(line);
    std::smatch flush;
    if (std::regex_match(line, flush, std::regex("flush ([0-9]+) clock [0-9]+")))
      lines.push_back("flush " + flush[1].str());
  }
  return lines;
}

struct Event {
  std::string id;  // empty for the end event
  std::string data;
};

// The events in a stream's text (comments skipped).
std::vector<Event> events_of(const std::string& text) {
  std::vector<Event> events;
  size_t at = 0;
  for (size_t end = text.find("\n\n"); end != std::string::npos; at = end + 2, end = text.find("\n\n", at)) {
    std::istringstream block(text.substr(at, end - at));
    Event e;
    bool any = false;
    for (std::string line; std::getline(block, line);) {
      if (line.starts_with("id: ")) e.id = line.substr(4);
      if (line.starts_with("data: ")) e.data = line.substr(6), any = true;
    }
    if (any) events.push_back(e);
  }
  return events;
}

class LiveApiTest : public testing::Test {
 protected:
  void start(const std::function<void(ServerSettings&)>& adjust = {}, const std::string& engine = "sqlite") {
    server_ = std::make_unique<RunningServer>(engine, 0, 1, 10, "", [&](ServerSettings& s) {
      s.live.idle_ms = 600000;
      // Streams are asked only when woken: a line that wakes no watcher is
      // never sent within a test's time.
      s.http.stream_poll_seconds = 600;
      if (adjust) adjust(s);
    });
  }
  httplib::Client& client() { return server_->client(); }

  // A new live game: its id and key.
  std::pair<int64_t, std::string> open(const std::string& query = "name=ANNA") {
    auto r = client().Post("/api/live?" + query, "", "text/plain");
    if (!r || r->status != 201) throw std::runtime_error("not opened: " + (r ? r->body : std::string("no answer")));
    json j = json::parse(r->body);
    return {j["id"].get<int64_t>(), j["key"].get<std::string>()};
  }
  httplib::Result post(int64_t id, const std::string& key, int64_t from, const std::vector<std::string>& lines,
                       const std::string& more = "") {
    std::string body = key + "\n";
    for (const std::string& l : lines) body += l + "\n";
    return client().Post("/api/live/" + std::to_string(id) + "/lines?from=" + std::to_string(from) + more, body,
                         "text/plain");
  }
  // What a watcher receives until done says it has enough (or the stream
  // ends, or 20 s pass); closed, whether the server ended it.
  std::string watch(const std::string& path, const httplib::Headers& headers,
                    const std::function<bool(const std::string&)>& done, int* status = nullptr,
                    bool* closed = nullptr) {
    httplib::Client c("127.0.0.1", server_->port());
    c.set_read_timeout(20, 0);
    std::string got;
    int answered = 0;
    auto r = c.Get(
        path, headers,
        [&answered](const httplib::Response& head) {
          answered = head.status;
          return true;
        },
        [&](const char* data, size_t size) {
          got.append(data, size);
          return !done(got);
        });
    if (status) *status = answered;
    if (closed) *closed = r && r.error() == httplib::Error::Success;
    return got;
  }
  static std::function<bool(const std::string&)> until_lines(size_t count) {
    return [count](const std::string& got) { return events_of(got).size() >= count; };
  }
  static std::function<bool(const std::string&)> until_end() {
    return [](const std::string& got) { return got.find("event: end") != std::string::npos; };
  }

  std::unique_ptr<RunningServer> server_;
};

TEST_F(LiveApiTest, OpensAGameWithAKeyOfItsOwn) {
  start();
  auto r = client().Post("/api/live?name=ANNA&day=2027-01-04", "", "text/plain");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 201) << r->body;
  json j = json::parse(r->body);
  int64_t id = j["id"].get<int64_t>();
  std::string key = j["key"];
  EXPECT_TRUE(std::regex_match(key, std::regex("[0-9a-f]{32}"))) << key;
  EXPECT_EQ(j["watch"], "/play/?live=" + std::to_string(id));
  EXPECT_EQ(j["stream"], "/api/live/" + std::to_string(id) + "/stream");
  EXPECT_NE(open().second, key) << "each game a key of its own";
  ASSERT_EQ(post(id, key, 0, {"header"})->status, 200);
  // The database holds the key's hash, never the key.
  std::string database = server_->database_url().substr(7);
  server_.reset();
  auto bytes_of = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  std::string kept = bytes_of(database) + bytes_of(database + "-wal");
  EXPECT_NE(kept.find(content_hash(key)), std::string::npos);
  EXPECT_EQ(kept.find(key), std::string::npos);
}

TEST_F(LiveApiTest, RefusesWhatIsNoGamesOpening) {
  start();
  for (const char* query : {"", "name=", "name=%01", "name=ANNA&day=2027-13-01", "name=12345678901234567"}) {
    auto r = client().Post(std::string("/api/live?") + query, "", "text/plain");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << query;
  }
}

// Each case posts to a game that has kept lines 0 to 2.
TEST_F(LiveApiTest, LinesAreKeptOnceInOrderAndRefusedWithTheIndexToSendFrom) {
  start([](ServerSettings& s) { s.live.games_per_address = 100; });
  struct Case {
    const char* what;
    std::string body_key;  // "KEY" stands for the game's
    std::string query;
    std::string lines;
    int status;
    int64_t acked;  // -1: no acked field
  };
  const std::vector<Case> cases = {
      {"the next lines", "KEY", "from=3", "c\nd\n", 200, 5},
      {"a resend overlapping", "KEY", "from=1", "1\n2\nx\n", 200, 4},
      {"a resend alone", "KEY", "from=0", "0\n", 200, 3},
      {"a gap", "KEY", "from=4", "e\n", 409, 3},
      {"another key", "0123456789abcdef0123456789abcdef", "from=3", "c\n", 403, -1},
      {"no key", "", "from=3", "c\n", 403, -1},
      {"no from", "KEY", "", "c\n", 400, -1},
      {"a line without its end", "KEY", "from=3", "c\nd", 400, -1},
      {"a line that is not printable", "KEY", "from=3", "c\rd\n", 400, -1},
      {"the final line without score", "KEY", "from=3", "final 10\n", 400, -1},
      {"a line after the final", "KEY", "from=3", "final 10\nx\n", 400, -1},
  };
  for (const Case& c : cases) {
    auto [id, key] = open();
    ASSERT_EQ(post(id, key, 0, {"0", "1", "2"})->status, 200);
    std::string body = (c.body_key == "KEY" ? key : c.body_key) + "\n" + c.lines;
    auto r = client().Post("/api/live/" + std::to_string(id) + "/lines?" + c.query, body, "text/plain");
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body;
    json j = json::parse(r->body);
    EXPECT_EQ(j.value("acked", -1), c.acked) << c.what;
    EXPECT_EQ(j.contains("error"), c.status >= 400) << c.what;
    EXPECT_EQ(j.contains("watchers"), c.status == 200) << c.what;
  }
  auto unknown = post(999999, "k", 0, {"0"});
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
}

TEST_F(LiveApiTest, BoundsRefuseWithRetryAfterAndKeepNothing) {
  start([](ServerSettings& s) {
    s.live.games_per_address = 2;
    s.live.lines_per_second = 10;
    s.live.bytes_per_second = 100000;
    s.live.burst_seconds = 2;
    s.live.watchers = 1;
  });
  auto [id, key] = open();
  open();
  auto third = client().Post("/api/live?name=ANNA", "", "text/plain");
  ASSERT_TRUE(third);
  EXPECT_EQ(third->status, 429) << "two in play from this address";
  EXPECT_FALSE(third->get_header_value("Retry-After").empty());

  // 20 lines in hand: 15, then 10 more are too many at once.
  ASSERT_EQ(post(id, key, 0, std::vector<std::string>(15, "x"))->status, 200);
  auto fast = post(id, key, 15, std::vector<std::string>(10, "y"));
  ASSERT_TRUE(fast);
  EXPECT_EQ(fast->status, 429);
  EXPECT_GE(std::stoi(fast->get_header_value("Retry-After")), 1);
  EXPECT_EQ(post(id, key, 15, {})->status, 200);
  EXPECT_EQ(json::parse(post(id, key, 15, {})->body)["acked"], 15) << "nothing of the refused request kept";

  // One watcher is all this server takes: a second, once the first has its
  // lines, is turned away.
  std::string path = "/api/live/" + std::to_string(id) + "/stream";
  std::promise<void> watching;
  std::thread first([&] {
    bool told = false;
    watch(path, {}, [&](const std::string&) {
      if (!told) watching.set_value();
      told = true;
      return false;
    });
  });
  ASSERT_EQ(watching.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  int status = 0;
  watch(
      path, {}, [](const std::string&) { return true; }, &status);
  EXPECT_EQ(status, 503);
  server_.reset();  // ends the first watcher's stream
  first.join();
}

// A game's allowance is spent only by lines it keeps: anyone may know a
// game's id (GET /api/live lists them), and requests that keep nothing must
// not leave its player refused.
TEST_F(LiveApiTest, RequestsThatKeepNothingSpendNoneOfTheGamesAllowance) {
  start([](ServerSettings& s) {
    s.live.lines_per_second = 1;
    s.live.burst_seconds = 20;
    s.live.bytes_per_second = 100000;
  });
  struct Case {
    const char* what;
    int status;
    std::function<httplib::Result(int64_t id, const std::string& key)> send;
  };
  std::vector<std::string> twelve(12, "y");
  const std::vector<Case> cases = {
      {"a wrong key", 403, [&](int64_t id, const std::string&) { return post(id, std::string(32, 'f'), 4, twelve); }},
      {"a gap", 409, [&](int64_t id, const std::string& key) { return post(id, key, 9, twelve); }},
  };
  for (const Case& c : cases) {
    auto [id, key] = open();
    ASSERT_EQ(post(id, key, 0, std::vector<std::string>(4, "x"))->status, 200) << c.what;
    // 16 lines left of 20: twice 12 refused, each time for what it is.
    for (int i = 0; i < 2; ++i) {
      auto refused = c.send(id, key);
      ASSERT_TRUE(refused) << c.what;
      EXPECT_EQ(refused->status, c.status) << c.what << ", try " << i;
    }
    auto honest = post(id, key, 4, twelve);
    ASSERT_TRUE(honest) << c.what;
    EXPECT_EQ(honest->status, 200) << c.what << ": " << honest->body;
  }
}

TEST_F(LiveApiTest, AGameIsAtMostASubmissionsBytes) {
  start([](ServerSettings& s) { s.live.bytes_per_second = 1e9; });
  auto [id, key] = open();
  std::vector<std::string> big(1024, std::string(1024, 'x'));  // over 1 MB a request
  int64_t from = 0;
  int status = 200;
  for (int i = 0; i < 8 && status == 200; ++i, from += 1024) status = post(id, key, from, big)->status;
  EXPECT_EQ(status, 413);
  json j = json::parse(post(id, key, 0, {})->body);
  EXPECT_EQ(j["acked"], 4 * 1024 - 1024) << "three whole megabytes and nothing of the fourth";
}

TEST_F(LiveApiTest, WatchersGetEveryLineOnceFromWhereTheyStart) {
  start();
  std::vector<std::string> lines = live_lines_of(kept_games()[0].replay);
  lines.pop_back();  // not its final line: the game plays on
  auto [id, key] = open();
  ASSERT_EQ(post(id, key, 0, std::vector<std::string>(lines.begin(), lines.begin() + 10))->status, 200);
  std::string path = "/api/live/" + std::to_string(id) + "/stream";

  // From the start, and on as lines come; a resend overlapping is not sent
  // twice.
  std::string early;
  std::thread watcher([&] { early = watch(path, {}, until_lines(30)); });
  ASSERT_EQ(post(id, key, 5, std::vector<std::string>(lines.begin() + 5, lines.begin() + 20))->status, 200);
  ASSERT_EQ(post(id, key, 20, std::vector<std::string>(lines.begin() + 20, lines.begin() + 30))->status, 200);
  watcher.join();
  std::vector<Event> seen = events_of(early);
  ASSERT_EQ(seen.size(), 30u) << early;
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].id, std::to_string(i));
    EXPECT_EQ(seen[i].data, lines[i]);
  }

  // Late, resumed by Last-Event-ID or after=: from the line after.
  for (const auto& [what, query, headers] :
       {std::tuple{"Last-Event-ID", std::string(), httplib::Headers{{"Last-Event-ID", "24"}}},
        std::tuple{"after=", std::string("?after=24"), httplib::Headers{}},
        std::tuple{"both", std::string("?after=3"), httplib::Headers{{"Last-Event-ID", "24"}}}}) {
    std::vector<Event> resumed = events_of(watch(path + query, headers, until_lines(5)));
    ASSERT_EQ(resumed.size(), 5u) << what;
    EXPECT_EQ(resumed[0].id, "25") << what;
    EXPECT_EQ(resumed[4].data, lines[29]) << what;
  }
  int status = 0;
  watch("/api/live/999999/stream", {}, until_end(), &status);
  EXPECT_EQ(status, 404);
  auto list = client().Get("/api/live");
  ASSERT_TRUE(list);
  json games = json::parse(list->body)["games"];
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0]["id"], id);
  EXPECT_EQ(games[0]["name"], "ANNA");
  EXPECT_TRUE(std::regex_match(games[0]["started"].get<std::string>(),
                               std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z")));
  // The polls its last flush line closes.
  std::smatch flush;
  int64_t passes = 0;
  for (int i = 0; i < 30; ++i) {
    if (std::regex_match(lines[i], flush, std::regex("flush ([0-9]+).*"))) passes = std::stoll(flush[1]);
  }
  EXPECT_GT(passes, 0);
  EXPECT_EQ(games[0]["passes"], passes);
}

// The final line with the game's score ends it: the game on the board is
// the kept game itself, and it verifies; watchers get every line, then the
// end with the board's id, even those who come after.
TEST_F(LiveApiTest, TheFinalLineSubmitsTheKeptGame) {
  start();
  const KeptGame& kept = kept_games()[0];
  std::vector<std::string> lines = live_lines_of(kept.replay);
  auto [id, key] = open();
  std::string path = "/api/live/" + std::to_string(id) + "/stream";
  std::string watched;
  std::thread watcher([&] { watched = watch(path, {}, until_end()); });
  size_t half = lines.size() / 2;
  ASSERT_EQ(post(id, key, 0, std::vector<std::string>(lines.begin(), lines.begin() + half))->status, 200);
  auto last = post(id, key, static_cast<int64_t>(half), std::vector<std::string>(lines.begin() + half, lines.end()),
                   "&score=" + std::to_string(kept.score));
  ASSERT_TRUE(last);
  ASSERT_EQ(last->status, 200) << last->body;
  json j = json::parse(last->body);
  EXPECT_EQ(j["acked"], lines.size());
  int64_t game = j["game"].get<int64_t>();
  EXPECT_EQ(j["status"], "queued");
  watcher.join();

  // The kept game sent as a submission is the same game.
  EXPECT_EQ(server_->submitted_id(server_->submit(kept.replay)), game);
  EXPECT_EQ(server_->verdict(game)["status"], "verified");
  EXPECT_EQ(server_->verdict(game)["score"], kept.score);

  bool closed = false;
  std::string late = watch(
      path, {}, [](const std::string&) { return false; }, nullptr, &closed);
  EXPECT_TRUE(closed) << "the stream ends with the game's end";
  for (const std::string& text : {watched, late}) {
    std::vector<Event> seen = events_of(text);
    ASSERT_EQ(seen.size(), lines.size() + 1);
    for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(seen[i].data, lines[i]) << i;
    EXPECT_EQ(seen.back().data, "{\"reason\": \"finished\", \"game\": " + std::to_string(game) + "}");
  }
  auto after = post(id, key, static_cast<int64_t>(lines.size()), {"more"});
  EXPECT_EQ(after->status, 410);
  EXPECT_EQ(json::parse(after->body)["game"], game);
  EXPECT_TRUE(json::parse(client().Get("/api/live")->body)["games"].empty());
}

// A game opened for a day's challenge is submitted for that day: one that
// is not of the day's world is refused as the day's board refuses it, and
// ends with no game on the board.
TEST_F(LiveApiTest, AGameOpenedForADayIsSubmittedForIt) {
  start();
  std::string today = json::parse(client().Get("/api/daily")->body)["day"];
  const KeptGame& kept = kept_games()[0];
  std::vector<std::string> lines = live_lines_of(kept.replay);
  auto [id, key] = open("name=ANNA&day=" + today);
  auto last = post(id, key, 0, lines, "&score=" + std::to_string(kept.score));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->status, 400) << last->body;
  json j = json::parse(last->body);
  EXPECT_EQ(j["acked"], lines.size());
  EXPECT_FALSE(j.contains("game"));
  std::vector<Event> seen = events_of(watch("/api/live/" + std::to_string(id) + "/stream", {}, until_end()));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().data, "{\"reason\": \"finished\"}");
}

// A game longer than this server holds in memory: its oldest lines are
// read from the database for a watcher who starts from them, the rest
// from memory, each once and in order.
TEST_F(LiveApiTest, LinesPastTheMemorysBoundComeFromTheDatabase) {
  start([](ServerSettings& s) { s.live.memory_bytes = 1; });
  auto [id, key] = open();
  std::vector<std::string> lines(3000);
  for (size_t i = 0; i < lines.size(); ++i) lines[i] = "line " + std::to_string(i);
  std::string path = "/api/live/" + std::to_string(id) + "/stream";
  std::string first;
  std::thread watcher([&] { first = watch(path, {}, until_lines(lines.size())); });
  for (size_t from = 0; from < lines.size(); from += 200) {
    ASSERT_EQ(post(id, key, static_cast<int64_t>(from),
                   std::vector<std::string>(lines.begin() + static_cast<ptrdiff_t>(from),
                                            lines.begin() + static_cast<ptrdiff_t>(from + 200)))
                  ->status,
              200);
  }
  watcher.join();
  for (const std::string& got : {first, watch(path, {}, until_lines(lines.size())),
                                 watch(path + "?after=99", {}, until_lines(lines.size() - 100))}) {
    std::vector<Event> seen = events_of(got);
    ASSERT_FALSE(seen.empty());
    size_t start = std::stoul(seen[0].id);
    ASSERT_EQ(seen.size(), lines.size() - start);
    for (size_t i = 0; i < seen.size(); ++i) {
      ASSERT_EQ(seen[i].id, std::to_string(start + i));
      ASSERT_EQ(seen[i].data, lines[start + i]);
    }
  }
}

// While nothing comes, a comment line shows the stream is alive.
TEST_F(LiveApiTest, AQuietStreamSaysItIsAlive) {
  start([](ServerSettings& s) { s.http.stream_poll_seconds = 1; });
  auto [id, key] = open();
  ASSERT_EQ(post(id, key, 0, {"header"})->status, 200);
  std::string got = watch("/api/live/" + std::to_string(id) + "/stream", {},
                          [](const std::string& text) { return text.find(":\n\n") != std::string::npos; });
  EXPECT_EQ(got, "id: 0\ndata: header\n\n:\n\n");
}

TEST_F(LiveApiTest, AGameThatSendsNothingIsAbandoned) {
  start([](ServerSettings& s) { s.live.idle_ms = 300; });
  auto [id, key] = open();
  ASSERT_EQ(post(id, key, 0, {"header"})->status, 200);
  std::string got = watch("/api/live/" + std::to_string(id) + "/stream", {}, until_end());
  std::vector<Event> seen = events_of(got);
  ASSERT_EQ(seen.size(), 2u) << got;
  EXPECT_EQ(seen[1].data, "{\"reason\": \"abandoned\"}");
  auto later = post(id, key, 1, {"entry"});
  EXPECT_EQ(later->status, 410);
  EXPECT_EQ(json::parse(later->body)["acked"], 1);
}

TEST_F(LiveApiTest, ARestartLosesNothingAcknowledged) {
  std::string url = new_database_url("sqlite");
  start([&](ServerSettings& s) { s.db_url = url; });
  auto [id, key] = open();
  ASSERT_EQ(post(id, key, 0, {"a", "b", "c"})->status, 200);
  server_.reset();
  start([&](ServerSettings& s) { s.db_url = url; });
  auto more = post(id, key, 2, {"c", "d"});
  ASSERT_EQ(more->status, 200);
  EXPECT_EQ(json::parse(more->body)["acked"], 4);
  std::vector<Event> seen = events_of(watch("/api/live/" + std::to_string(id) + "/stream", {}, until_lines(4)));
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[2].data, "c");
  EXPECT_EQ(seen[3].data, "d");
}

}  // namespace
