// The HTTP API over real HTTP on 127.0.0.1, with the real verifier process.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "replay/replay_file.h"
#include "running_server.h"
#include "score_server.h"
#include "server_test_support.h"
#include "state/game_state.h"
#include "submission.h"
#include "verification.h"

namespace {

using nlohmann::json;

// A connection of its own from source, an address of 127/8: each such
// address is another client to the server.
int connect_from(const char* source, int port) {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source, &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    if (s >= 0) close(s);
    throw std::runtime_error(std::string("cannot connect from ") + source);
  }
  return s;
}

void send_all(int s, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent = send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;  // the server closed: what it said is still read
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
}

// What the server sends on s until it closes the connection, or until it
// has sent nothing for most_ms.
std::string read_until_closed(int s, int most_ms = 10000) {
  std::string got;
  char buffer[4096];
  pollfd p{s, POLLIN, 0};
  while (poll(&p, 1, most_ms) == 1) {
    ssize_t n = recv(s, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// The status of each answer in what a connection received.
std::vector<int> statuses(const std::string& received) {
  std::vector<int> found;
  for (size_t at = received.find("HTTP/1.1 "); at != std::string::npos; at = received.find("HTTP/1.1 ", at + 1)) {
    found.push_back(std::atoi(received.c_str() + at + 9));
  }
  return found;
}

// The parameter is the database engine's name, handed to RunningServer, so each TEST_P below runs
// once per engine.
class ApiTest : public testing::TestWithParam<std::string> {};

TEST_P(ApiTest, AKeptGameIsVerifiedRankedAndListedWithItsNameEscaped) {
  RunningServer server(GetParam());
  const KeptGame& best = kept_games()[0];
  const KeptGame& second = kept_games()[1];
  // The outer spaces are to be trimmed and the rest kept as typed. The JSON answers carry the name
  // raw; only the HTML page escapes it.
  auto r = server.submit(best.replay, "  <b>&'x\"  ");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 202);
  json accepted = json::parse(r->body);
  EXPECT_EQ(accepted["status"], "queued");
  int64_t id = accepted["id"];
  int64_t other = server.submitted_id(server.submit(second.replay, "BERT"));

  // The rank of 1 holds whether or not the second game is finished, since the first outscores it.
  // The second's rank of 2 needs this verdict to be in already, so the two are awaited in this
  // order.
  json game = server.verdict(id);
  EXPECT_EQ(game["status"], "verified") << game.dump();
  EXPECT_EQ(game["name"], "<b>&'x\"");
  EXPECT_EQ(game["score"], best.score);
  EXPECT_EQ(game["wave"], best.wave);
  EXPECT_GT(game["play_seconds"].get<double>(), 10.0);
  EXPECT_EQ(game["reason"], "");
  EXPECT_EQ(game["rank"], 1);
  json second_game = server.verdict(other);
  EXPECT_EQ(second_game["status"], "verified");
  EXPECT_EQ(second_game["rank"], 2);

  // Again: the same game, whatever name it comes with.
  auto again = server.submit(best.replay, "CARL");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 202);
  EXPECT_EQ(json::parse(again->body)["id"], id);
  EXPECT_EQ(json::parse(again->body)["status"], "verified");

  json scores = json::parse(server.client().Get("/api/scores")->body);
  // Three submissions but two entries: the repeat was answered with the first game's id and
  // verdict and added nothing.
  EXPECT_EQ(scores["total"], 2);
  ASSERT_EQ(scores["entries"].size(), 2u);
  EXPECT_EQ(scores["entries"][0]["rank"], 1);
  EXPECT_EQ(scores["entries"][0]["id"], id);
  EXPECT_EQ(scores["entries"][0]["score"], best.score);
  EXPECT_EQ(scores["entries"][1]["id"], other);
  json second_page = json::parse(server.client().Get("/api/scores?limit=1&offset=1")->body);
  ASSERT_EQ(second_page["entries"].size(), 1u);
  // Ranks count from the top of the whole board, not of the page, so the first entry at offset 1
  // has rank 2.
  EXPECT_EQ(second_page["entries"][0]["rank"], 2);
  EXPECT_EQ(second_page["entries"][0]["name"], "BERT");

  auto replay = server.client().Get("/api/games/" + std::to_string(id) + "/replay");
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay->body, best.replay);

  std::string page = server.client().Get("/")->body;
  EXPECT_NE(page.find("&lt;b&gt;&amp;&#39;x&quot;"), std::string::npos);
  // The escaped form being present is not enough; this makes sure the raw name does not also
  // appear somewhere on the page.
  EXPECT_EQ(page.find("<b>&"), std::string::npos);
  EXPECT_NE(page.find("Names are labels, not identities"), std::string::npos);
  EXPECT_NE(page.find("<td>" + std::to_string(best.score) + "</td>"), std::string::npos);
}

// The board and page are served from what was last read while no verdict
// came since: a verdict given by another server on the same database shows
// on every page it moves, on SQLite at the next request, on PostgreSQL once
// this server hears of it (moments later).
TEST_P(ApiTest, TheBoardShowsEachVerdictWhoeverGaveIt) {
  RunningServer server(GetParam(), 0, 0);
  std::unique_ptr<Storage> elsewhere = open_storage(server.database_url(), 1);
  auto board = [&](const std::string& query) { return json::parse(server.client().Get("/api/scores" + query)->body); };
  int64_t verified = 0;
  auto verify = [&](const std::string& name, int32_t score) {
    int64_t id = elsewhere->submit({name, "hash-" + name, "replay", "192.0.2.1"}, QueueBounds{}).id;
    std::optional<Job> job = elsewhere->claim(60000);
    EXPECT_TRUE(job && elsewhere->finish(*job, {true, "", score, 3, 70}));
    ++verified;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (GetParam() == "postgresql" && board("")["total"] != verified && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return id;
  };
  auto names = [](const json& b) {
    std::vector<std::string> shown;
    for (const json& e : b["entries"]) shown.push_back(e["name"]);
    return shown;
  };
  EXPECT_EQ(board("")["total"], 0);
  EXPECT_EQ(board("?limit=1")["entries"].size(), 0u);
  EXPECT_EQ(server.client().Get("/")->body.find("ALPHA"), std::string::npos);

  int64_t alpha = verify("ALPHA", 500);
  EXPECT_EQ(board("")["total"], 1);
  EXPECT_EQ(names(board("?limit=1")), std::vector<std::string>{"ALPHA"});
  EXPECT_NE(server.client().Get("/")->body.find("ALPHA"), std::string::npos);

  verify("BETA", 900);
  EXPECT_EQ(names(board("?limit=1")), std::vector<std::string>{"BETA"});
  EXPECT_EQ(names(board("?limit=1&offset=1")), std::vector<std::string>{"ALPHA"});
  EXPECT_EQ(names(board("")), (std::vector<std::string>{"BETA", "ALPHA"}));
  EXPECT_EQ(board("?limit=1&offset=1")["entries"][0]["rank"], 2);
  EXPECT_EQ(board("")["total"], 2);
  EXPECT_EQ(json::parse(server.client().Get("/api/games/" + std::to_string(alpha))->body)["rank"], 2);
  std::string page = server.client().Get("/")->body;
  EXPECT_LT(page.find("BETA"), page.find("ALPHA"));

  // A game not verified has no rank.
  int64_t queued = server.submitted_id(server.submit(kept_games()[0].replay, "QUEUED"));
  json waiting = json::parse(server.client().Get("/api/games/" + std::to_string(queued))->body);
  EXPECT_EQ(waiting["status"], "queued");
  EXPECT_TRUE(waiting["rank"].is_null());
}

// The last argument names each instance after its engine, so a failure reads as .../sqlite or
// .../postgresql instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Engines, ApiTest, testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST(Api, RefusesWhatItCannotTakeWithAReason) {
  RunningServer server("sqlite", 0, 0);
  const std::string& game = kept_games()[0].replay;
  std::string final_line = game.substr(game.rfind("final "));
  auto with_passes = [&](int64_t passes) {
    return game.substr(0, game.rfind("final ")) + "final " + std::to_string(passes) +
           final_line.substr(final_line.find(" state"));
  };
  std::string too_long = with_passes(kMaxVerifiedPasses + 1);
  struct Case {
    const char* what;
    std::string body;
    std::string name;
    int status;
    const char* reason;
  } cases[] = {
      {"no name", game, "", 400, "a name of 1 to 16"},
      {"only spaces", game, "   ", 400, "a name of 1 to 16"},
      {"17 characters", game, "ABCDEFGHIJKLMNOPQ", 400, "a name of 1 to 16"},
      {"a control character", game, "AB\x01", 400, "a name of 1 to 16"},
      {"DEL", game, "AB\x7f", 400, "a name of 1 to 16"},
      {"not ASCII", game, "\xc3\xa9t\xc3\xa9", 400, "a name of 1 to 16"},
      {"an empty body", "", "ANNA", 400, "empty body"},
      {"cut short", game.substr(0, game.rfind("final ")), "ANNA", 400, "cut short"},
      {"cut in its final line", game.substr(0, game.size() - 20), "ANNA", 400, "cut short"},
      {"too many passes", too_long, "ANNA", 400, "at most 2160000"},
      {"a whole-run replay",
       "zentharax-replay 2 version=" ZX_VERSION "\nfinal 0 state 0000000000000000 frame 0000000000000000\n", "ANNA",
       400, "not the replay of one kept game"},
      {"a start state no game reaches", with_start_state(game, [](GameState& g) { g.object_table[12].sprite = 4000; }),
       "ANNA", 400, "a start state no game"},
      {"a header of another game", "zentharix" + game.substr(game.find("-replay")), "ANNA", 400, "line 1:"},
      {"over 4 MB", std::string(kMaxSubmissionBytes + 1, 'x'), "ANNA", 413, "larger than 4 MB"},
  };
  for (const Case& c : cases) {
    auto r = server.submit(c.body, c.name);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body;
    EXPECT_NE(r->body.find(c.reason), std::string::npos) << c.what << ": " << r->body;
  }
  auto sixteen = server.submit(game, " ABCDEFGHIJKLMNOP ");
  ASSERT_TRUE(sixteen);
  EXPECT_EQ(sixteen->status, 202) << "16 characters, trimmed";
  // The type curl and libcurl send by default, with a body far over 8 KB.
  auto form = server.client().Post("/api/games?name=CURL", kept_games()[1].replay, "application/x-www-form-urlencoded");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 202) << form->body;
  auto multipart = server.client().Post("/api/games?name=FORM", {{"file", game, "x.replay", "text/plain"}});
  ASSERT_TRUE(multipart);
  EXPECT_EQ(multipart->status, 400);
  // Over the bound without a length said in advance.
  auto chunked = server.client().Post(
      "/api/games?name=CHUNKS",
      [](size_t offset, httplib::DataSink& sink) {
        if (offset >= kMaxSubmissionBytes + 65536) {
          sink.done();
          return true;
        }
        std::string block(65536, 'x');
        return sink.write(block.data(), block.size());
      },
      "text/plain");
  ASSERT_TRUE(chunked);
  EXPECT_EQ(chunked->status, 413) << chunked->body;
  auto ten_hours = server.submit(with_passes(kMaxVerifiedPasses), "~ten hours~");
  ASSERT_TRUE(ten_hours);
  EXPECT_EQ(ten_hours->status, 202) << "exactly 10 hours of passes, and printable ASCII at both ends";
  EXPECT_EQ(server.client().Get("/api/scores")->body, R"({"entries":[],"total":0})") << "nothing verified yet";

  struct Get {
    const char* path;
    int status;
  } gets[] = {{"/api/games/999", 404},        {"/api/games/999/replay", 404}, {"/api/games/x", 404},
              {"/api/scores?limit=0", 400},   {"/api/scores?limit=101", 400}, {"/api/scores?limit=1x", 400},
              {"/api/scores?offset=-1", 400}, {"/api/scores?limit=100", 200}, {"/play/../etc/passwd", 404},
              {"/play/index.html", 404}};
  for (const Get& g : gets) {
    auto r = server.client().Get(g.path);
    ASSERT_TRUE(r) << g.path;
    EXPECT_EQ(r->status, g.status) << g.path;
  }
}

TEST(Api, SubmissionsFromOneAddressAreRateLimited) {
  RunningServer server("sqlite", 1, 0);  // one a minute, two at once
  const std::vector<KeptGame>& games = kept_games();
  EXPECT_EQ(server.submit(games[0].replay)->status, 202);
  EXPECT_EQ(server.submit(games[1].replay)->status, 202);
  // The first two used up the burst. At one a minute the next place is at most 60 s away, which
  // bounds Retry-After below; a missing header makes stoi throw and fails the test.
  auto third = server.submit(games[2].replay);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->status, 429);
  int retry = std::stoi(third->get_header_value("Retry-After"));
  EXPECT_GE(retry, 1);
  EXPECT_LE(retry, 60);
  EXPECT_EQ(server.client().Get("/api/scores")->status, 200) << "reading is not limited";
}

// The browser build is served from memory, with each game's replay beside
// its page, and the board links each game to it.
TEST(Api, WatchLinksPlayAGameInTheBrowserBuildBesideIt) {
  std::string web = temporary_directory("web");
  // Each temporary stream closes at the end of its statement, so the files are complete on disk
  // before the server starts and reads them.
  std::ofstream(web + "/index.html") << "<!DOCTYPE html><title>game</title>";
  std::ofstream(web + "/zentharax.wasm") << "wasm";
  std::ofstream(web + "/CMakeCache.txt") << "a build tree's own file";
  RunningServer server("sqlite", 0, 1, 10, web);
  const KeptGame& game = kept_games()[2];
  int64_t id = server.submitted_id(server.submit(game.replay, "WATCHED"));
  ASSERT_EQ(server.verdict(id)["status"], "verified");
  // The query is for the page's own script. The server has to ignore it when choosing the file and
  // answer with index.html.
  std::string link = "/play/?replay=game-" + std::to_string(id) + ".replay";
  EXPECT_NE(server.client().Get("/")->body.find("<a href=\"" + link + "\">watch</a>"), std::string::npos);
  auto page = server.client().Get(link);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->body, "<!DOCTYPE html><title>game</title>");
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  // The page fetches the name it was given, beside itself.
  auto beside = server.client().Get("/play/game-" + std::to_string(id) + ".replay");
  // A page at /play/ that fetches "game-7.replay" asks for /play/game-7.replay, so that path has
  // to give the same bytes as the API's replay route.
  ASSERT_TRUE(beside);
  EXPECT_EQ(beside->body, game.replay);
  // Browsers compile WebAssembly while it streams in only when it comes with this type.
  EXPECT_EQ(server.client().Get("/play/zentharax.wasm")->get_header_value("Content-Type"), "application/wasm");
  // The file was in the directory when the server started, so being there is not enough to be
  // served.
  EXPECT_EQ(server.client().Get("/play/CMakeCache.txt")->status, 404);
  EXPECT_EQ(server.client().Get("/play/game-999.replay")->status, 404);
}

// The board's page lists the games in play as GET /api/live does, on every
// page of the board, with a watch link into the browser build where it is
// served; once none is in play, none is listed.
TEST(Api, TheBoardListsTheGamesInPlay) {
  std::string web = temporary_directory("web");
  std::ofstream(web + "/index.html") << "<!DOCTYPE html><title>game</title>";
  for (bool can_watch : {true, false}) {
    RunningServer server("sqlite", 0, 0, 10, can_watch ? web : "");
    httplib::Client& c = server.client();
    EXPECT_EQ(c.Get("/")->body.find("Playing now"), std::string::npos) << can_watch;
    auto opened = c.Post("/api/live?name=%3Cb%3ELIVE", "", "text/plain");
    ASSERT_TRUE(opened && opened->status == 201) << (opened ? opened->body : "no answer");
    json live = json::parse(opened->body);
    std::string link = "<a href=\"" + live["watch"].get<std::string>() + "\">watch</a>";
    for (const char* path : {"/", "/?offset=10"}) {
      std::string page = c.Get(path)->body;
      EXPECT_NE(page.find("<h2>Playing now</h2>"), std::string::npos) << path;
      EXPECT_NE(page.find("<td class=\"name\">&lt;b&gt;LIVE</td>"), std::string::npos) << path;
      EXPECT_EQ(page.find(link) != std::string::npos, can_watch) << path << "\n" << page;
      EXPECT_LT(page.find("Playing now"), page.find("verified games")) << path;
    }
    // The whole game at once, its header's score unknown as a live game's is.
    std::string replay = kept_games()[0].replay;
    std::string score = "score=" + std::to_string(kept_games()[0].score) + " ";
    replay.replace(replay.find(score), score.size(), "score=0 ");
    std::string body = live["key"].get<std::string>() + "\n" + replay;
    auto ended = c.Post("/api/live/" + std::to_string(live["id"].get<int64_t>()) +
                            "/lines?from=0&score=" + std::to_string(kept_games()[0].score),
                        body, "text/plain");
    ASSERT_TRUE(ended && ended->status == 200) << (ended ? ended->body : "no answer");
    EXPECT_EQ(c.Get("/")->body.find("Playing now"), std::string::npos) << "an ended game is not in play";
  }
}

// A busy client (a board refreshed by many at once) keeps its connection:
// closing it every few requests made each client connect again and again.
TEST(Api, AClientKeepsItsConnectionForManyRequests) {
  RunningServer server("sqlite", 0, 0);
  httplib::Client& c = server.client();
  // Off by default in httplib's client, which would then open a new connection for each request
  // and leave nothing to test.
  c.set_keep_alive(true);
  for (int i = 0; i < 50; ++i) {
    auto r = c.Get("/api/scores");
    ASSERT_TRUE(r);
    // The server announces a close with this header. When it is absent the value reads as an empty
    // string, which passes.
    EXPECT_NE(r->get_header_value("Connection"), "close") << "request " << i;
  }
}

// A client that sends a request a byte at a time, each byte in good time,
// is cut off at the request's deadline all the same (a client that slow is
// not answered).
TEST(Api, ARequestHasADeadlineForItsWholeHeadAndBody) {
  RunningServer server("sqlite", 0, 0, 1);
  struct Case {
    const char* what;
    std::string sent_at_once;
    std::string sent_slowly;
  } cases[] = {
      {"the head", "", "GET /api/scores HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(1000, 'a')},
      {"the body", "POST /api/games?name=SLOW HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n",
       std::string(1000, 'z')},
  };
  for (const Case& c : cases) {
    int s = connect_from("127.0.0.1", server.port());
    send_all(s, c.sent_at_once);
    auto started = std::chrono::steady_clock::now();
    size_t sent = 0;
    pollfd p{s, POLLIN, 0};
    // A byte every 50 ms until the server answers or closes.
    while (sent < c.sent_slowly.size() && poll(&p, 1, 50) == 0) send_all(s, c.sent_slowly.substr(sent++, 1));
    std::string answer = read_until_closed(s);
    close(s);
    EXPECT_LT(sent, c.sent_slowly.size()) << c.what << ": the server waited for all of it";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.what;
    EXPECT_EQ(answer, "") << c.what;
  }
  EXPECT_EQ(json::parse(server.client().Get("/api/scores")->body)["total"], 0) << "and the server serves on";
}

// Slow clients hold no thread (the server has two): 200 connections that
// each send a request a byte at a time leave another client served at
// once. Beyond its share an address is refused at once, other addresses
// not.
TEST(Api, SlowClientsNeverShutOthersOut) {
  struct Case {
    int per_address;
    size_t refused;
  } cases[] = {{0, 0}, {64, 200 - 64}};
  for (const Case& c : cases) {
    RunningServer server("sqlite", 0, 0, 60, "",
                         [&](ServerSettings& s) { s.http.connections_per_address = c.per_address; });
    std::vector<int> slow;
    slow.reserve(200);
    for (int i = 0; i < 200; ++i) slow.push_back(connect_from("127.0.0.1", server.port()));
    std::string request = "GET /api/scores HTTP/1.1\r\nHost: x\r\n\r\n";
    for (size_t byte = 0; byte < 3; ++byte) {
      for (int s : slow) send_all(s, request.substr(byte, 1));
    }
    int other = connect_from("127.0.0.2", server.port());
    auto asked = std::chrono::steady_clock::now();
    send_all(other, "GET /api/scores HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::string answer = read_until_closed(other, 1000);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1)) << c.per_address;
    EXPECT_EQ(statuses(answer), std::vector<int>{200}) << c.per_address << ": " << answer;
    EXPECT_NE(answer.find(R"({"entries":[],"total":0})"), std::string::npos) << answer;
    close(other);
    // Those refused were answered 503 and closed; the rest wait, unanswered.
    size_t refused = 0;
    for (int s : slow) {
      pollfd p{s, POLLIN, 0};
      if (poll(&p, 1, 0) == 1) {
        std::string said = read_until_closed(s, 1000);
        EXPECT_EQ(statuses(said), std::vector<int>{503}) << said;
        ++refused;
      }
      close(s);
    }
    EXPECT_EQ(refused, c.refused) << c.per_address;
  }
}

// A second server on a port in use fails to start, with one line: the port
// is never shared between them.
TEST(Api, ASecondServerOnAPortInUseFails) {
  RunningServer first("sqlite", 0, 0);
  ServerSettings s;
  s.db_url = new_database_url("sqlite");
  s.http.port = first.port();
  s.workers = 0;
  ScoreServer second(s);
  std::string error;
  EXPECT_FALSE(second.bind(error));
  EXPECT_NE(error.find("cannot listen on 127.0.0.1:" + std::to_string(first.port())), std::string::npos) << error;
  EXPECT_NE(error.find("in use"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_EQ(first.client().Get("/api/scores")->status, 200);
}

// A POST refused before its body is read leaves nothing of the body to be
// read as more requests: the one answer, then the connection ends. The
// body here is itself a request, as an attacker would send it.
TEST(Api, ARefusedBodyIsNeverReadAsRequests) {
  RunningServer server("sqlite", 1, 0);  // one a minute, two at once
  std::string inner = "GET /api/scores HTTP/1.1\r\nHost: x\r\n\r\n";
  auto post = [&](const std::string& query, const std::string& headers, const std::string& body) {
    return "POST /api/games" + query + " HTTP/1.1\r\nHost: x\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  std::string inner_requests = inner + inner + inner;
  std::string chunk(65536, 'x');
  std::string chunked = "POST /api/games?name=BIG HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (size_t sent = 0; sent <= kMaxSubmissionBytes; sent += chunk.size()) chunked += "10000\r\n" + chunk + "\r\n";
  char size[16];
  std::snprintf(size, sizeof size, "%zx", inner_requests.size());
  chunked += size + ("\r\n" + inner_requests) + "\r\n0\r\n\r\n" + inner;
  // In this order: the chunked body and the game after it take the two
  // submissions allowed, each refusal before them none.
  struct Case {
    const char* what;
    std::string sent;
    int status;
  } cases[] = {
      {"a bad name", post("?name=", "", inner_requests), 400},
      {"a form", post("?name=FORM", "Content-Type: multipart/form-data; boundary=x\r\n", inner_requests), 400},
      {"a length over 4 MB",
       "POST /api/games?name=BIG HTTP/1.1\r\nHost: x\r\nContent-Length: 5000000\r\n\r\n" + inner_requests, 413},
      {"a chunked body over 4 MB", chunked, 413},
      {"a body read whole", post("?name=ONE", "Connection: close\r\n", "x"), 400},
      {"over the rate", post("?name=RATE", "", inner_requests), 429},
  };
  for (const Case& c : cases) {
    int s = connect_from("127.0.0.1", server.port());
    std::string received;
    std::thread reader([&] { received = read_until_closed(s); });
    send_all(s, c.sent);
    shutdown(s, SHUT_WR);
    reader.join();
    close(s);
    EXPECT_EQ(statuses(received), std::vector<int>{c.status}) << c.what << ":\n" << received;
  }
}

// Every answer says nosniff; the board page comes with a policy that allows
// no script and its own style only (by its hash), framed by this site only;
// a method a path does not take answers 405 with the methods it does.
TEST(Api, EachAnswerCarriesItsHeaders) {
  std::string web = temporary_directory("web");
  std::ofstream(web + "/index.html") << "<!DOCTYPE html><title>game</title>";
  RunningServer server("sqlite", 0, 0, 10, web);
  struct Case {
    const char* method;
    const char* path;
    int status;
    const char* allow;
  } cases[] = {
      {"GET", "/", 200, ""},
      {"GET", "/api/scores", 200, ""},
      {"HEAD", "/api/scores", 200, ""},
      {"GET", "/play/", 200, ""},
      {"GET", "/nowhere", 404, ""},
      {"GET", "/api/games/1", 404, ""},
      {"POST", "/api/scores", 405, "GET, HEAD"},
      {"GET", "/api/games", 405, "POST"},
      {"DELETE", "/api/games/1", 405, "GET, HEAD"},
      {"PUT", "/play/index.html", 405, "GET, HEAD"},
  };
  for (const Case& c : cases) {
    httplib::Request request;
    request.method = c.method;
    request.path = c.path;
    auto r = server.client().send(request);
    std::string what = std::string(c.method) + " " + c.path;
    ASSERT_TRUE(r) << what;
    EXPECT_EQ(r->status, c.status) << what;
    EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff") << what;
    EXPECT_EQ(r->get_header_value("Allow"), c.allow) << what;
  }
  auto head = server.client().Head("/api/scores");
  auto get = server.client().Get("/api/scores");
  EXPECT_EQ(head->body, "");
  EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(get->body.size()));
  EXPECT_EQ(server.client().Get("/play/")->get_header_value("Content-Security-Policy"), "frame-ancestors 'self'");

  auto page = server.client().Get("/");
  std::string policy = page->get_header_value("Content-Security-Policy");
  for (const char* part : {"default-src 'none'", "frame-ancestors 'self'", "base-uri 'none'"}) {
    EXPECT_NE(policy.find(part), std::string::npos) << part << " in " << policy;
  }
  EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << policy;
  EXPECT_EQ(policy.find("script-src"), std::string::npos) << policy;
  size_t style = page->body.find("<style>") + 7;
  std::string inline_style = page->body.substr(style, page->body.find("</style>") - style);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(inline_style.data(), inline_style.size(), digest, &size, EVP_sha256(), nullptr);
  unsigned char encoded[2 * EVP_MAX_MD_SIZE];
  int length = EVP_EncodeBlock(encoded, digest, static_cast<int>(size));
  std::string hash(reinterpret_cast<const char*>(encoded), static_cast<size_t>(length));
  EXPECT_NE(policy.find("style-src 'sha256-" + hash + "'"), std::string::npos) << policy;
  EXPECT_EQ(page->body.find("<script"), std::string::npos);
}

// GET /api/health, for load balancers: 200 while the storage answers and
// the verifier can run, else 503 saying which is wrong.
TEST(Api, HealthSaysWhatIsWrong) {
  struct Case {
    const char* what;
    std::string verifier;
    bool break_storage;
    int status;
    const char* storage;
    const char* verifier_said;
  } cases[] = {
      {"all well", verifier_path(), false, 200, "ok", "ok"},
      {"no verifier", "/nonexistent/zentharax-verify", false, 503, "ok", "/nonexistent/zentharax-verify"},
      {"a verifier that judges nothing", "/bin/true", false, 503, "ok", "does not verify a genuine game"},
      {"a broken database", verifier_path(), true, 503, "schema_version", "ok"},
  };
  for (const Case& c : cases) {
    RunningServer server("sqlite", 0, 1, 10, "", [&](ServerSettings& s) { s.worker.limits.program = c.verifier; });
    if (c.break_storage) run_sql(server.database_url(), "DROP TABLE schema_version");
    auto r = server.client().Get("/api/health");
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body;
    json said = json::parse(r->body);
    EXPECT_NE(said["storage"].get<std::string>().find(c.storage), std::string::npos) << c.what << ": " << r->body;
    EXPECT_NE(said["verifier"].get<std::string>().find(c.verifier_said), std::string::npos)
        << c.what << ": " << r->body;
  }
}

// A line per request for the operator: method, path, status, milliseconds
// and the client's address, whatever the answer.
TEST(Api, EachRequestIsALineForTheOperator) {
  int log[2];
  ASSERT_EQ(pipe2(log, O_CLOEXEC), 0);
  {
    RunningServer server("sqlite", 0, 0, 10, "", [&](ServerSettings& s) { s.http.log_fd = log[1]; });
    EXPECT_EQ(server.client().Get("/api/scores?limit=3")->status, 200);
    EXPECT_EQ(server.client().Get("/api/games/999")->status, 404);
    EXPECT_EQ(server.submit("x", "")->status, 400);
    int other = connect_from("127.0.0.3", server.port());
    send_all(other, "DELETE /api/scores HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(statuses(read_until_closed(other)), std::vector<int>{405});
    close(other);
  }
  close(log[1]);
  std::string lines;
  char buffer[4096];
  for (ssize_t n = 0; (n = read(log[0], buffer, sizeof buffer)) > 0;) lines.append(buffer, static_cast<size_t>(n));
  close(log[0]);
  // Each line is written once its answer is sent: the order of two
  // connections' lines is not fixed.
  std::vector<std::string> expected = {
      R"(DELETE /api/scores 405 [0-9]+\.[0-9] ms 127\.0\.0\.3)",
      R"(GET /api/games/999 404 [0-9]+\.[0-9] ms 127\.0\.0\.1)",
      R"(GET /api/scores 200 [0-9]+\.[0-9] ms 127\.0\.0\.1)",
      R"(POST /api/games 400 [0-9]+\.[0-9] ms 127\.0\.0\.1)",
  };
  std::vector<std::string> written;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) written.push_back(line);
  std::sort(written.begin(), written.end());
  ASSERT_EQ(written.size(), expected.size()) << lines;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(std::regex_match(written[i], std::regex(expected[i]))) << written[i] << " is not " << expected[i];
  }
}

// A line for the operator per verdict (id, name, status, seconds, reason),
// and each storage error a worker meets, on standard error.
TEST(Api, EachVerdictAndStorageErrorIsALineForTheOperator) {
  std::string log = temporary_directory("log") + "/stderr";
  int file = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  int saved = dup(STDERR_FILENO);
  dup2(file, STDERR_FILENO);
  auto written = [&] {
    std::ifstream in(log);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  int64_t good = 0;
  int64_t forged = 0;
  {
    RunningServer server("sqlite", 0, 1, 10, "", [](ServerSettings& s) { s.http.log_fd = -1; });
    const std::string& genuine = game_begun_after_the_title().replay;
    good = server.submitted_id(server.submit(genuine, "ANNA"));
    forged =
        server.submitted_id(server.submit(with_start_state(genuine, [](GameState& g) { g.score = 50000; }), "B\"\\"));
    server.verdict(good);
    server.verdict(forged);
    run_sql(server.database_url(), "DROP TABLE games");
    for (int i = 0; i < 500 && written().find("worker: ") == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(file);
  std::string lines = written();
  std::smatch m;
  EXPECT_TRUE(std::regex_search(
      lines, m, std::regex("game " + std::to_string(good) + " \"ANNA\" verified [0-9]+\\.[0-9]{2} s\n")))
      << lines;
  EXPECT_TRUE(
      std::regex_search(lines, m,
                        std::regex("game " + std::to_string(forged) +
                                   R"( "B\\x22\\x5c" rejected [0-9]+\.[0-9]{2} s: [^\n]*not where a new game begins)")))
      << lines;
  EXPECT_TRUE(std::regex_search(lines, m, std::regex(R"(worker: sqlite: [^\n]*games[^\n]*; trying again\n)"))) << lines;
}

// The browser build goes out compressed as the client accepts (brotli
// first), each coding with its own validator; a client holding the file is
// answered 304; a link that names the file's version is kept for a year,
// any other asked again each time; pictures go out as they are.
TEST(Api, TheBrowserBuildIsSentCompressedWithValidators) {
  std::string web = temporary_directory("web");
  std::string script;
  for (int i = 0; i < 2000; ++i)
    script += "function f" + std::to_string(i) + "() { return " + std::to_string(i) + "; }\n";
  std::ofstream(web + "/zentharax.js") << script;
  std::string picture = "\x89PNG\r\n" + std::string(4000, 'p');
  std::ofstream(web + "/icon-32.png") << picture;
  RunningServer server("sqlite", 0, 0, 10, web);
  struct Case {
    const char* file;
    const char* accept;
    const char* coding;
  } cases[] = {
      {"zentharax.js", "", ""},
      {"zentharax.js", "gzip", "gzip"},
      {"zentharax.js", "gzip, deflate, br", "br"},
      {"zentharax.js", "br;q=0, gzip;q=0.5", "gzip"},
      {"zentharax.js", "*", "br"},
      {"zentharax.js", "identity", ""},
      {"zentharax.js", "GZIP;q=0.0", ""},
      {"icon-32.png", "gzip, br", ""},
  };
  std::set<std::string> etags;
  for (const Case& c : cases) {
    std::string what = std::string(c.file) + " for '" + c.accept + "'";
    const std::string& original = c.file == std::string("zentharax.js") ? script : picture;
    httplib::Headers accept = {{"Accept-Encoding", c.accept}};
    auto r = server.client().Get("/play/" + std::string(c.file), accept);
    ASSERT_TRUE(r) << what;
    EXPECT_EQ(r->status, 200) << what;
    EXPECT_EQ(r->get_header_value("Content-Encoding"), c.coding) << what;
    EXPECT_EQ(r->body, original) << what << " (as the client decoded it)";
    if (*c.coding) {
      EXPECT_LT(std::stoul(r->get_header_value("Content-Length")), original.size() / 2) << what;
    }
    EXPECT_EQ(r->get_header_value("Cache-Control"), "no-cache") << what;
    std::string etag = r->get_header_value("ETag");
    ASSERT_FALSE(etag.empty()) << what;
    etags.insert(etag);
    // Holding it: 304, nothing sent again; holding another: the file.
    accept.emplace("If-None-Match", "\"other\", " + etag);
    auto again = server.client().Get("/play/" + std::string(c.file), accept);
    EXPECT_EQ(again->status, 304) << what;
    EXPECT_EQ(again->body, "") << what;
    EXPECT_EQ(again->get_header_value("ETag"), etag) << what;
    auto other = server.client().Get("/play/" + std::string(c.file),
                                     {{"Accept-Encoding", c.accept}, {"If-None-Match", "\"other\""}});
    EXPECT_EQ(other->status, 200) << what;
  }
  EXPECT_EQ(etags.size(), 4u) << "one for each coding of the script and one for the picture";
  auto plain = server.client().Get("/play/zentharax.js", {{"Accept-Encoding", ""}});
  std::string version = plain->get_header_value("ETag").substr(1, plain->get_header_value("ETag").size() - 2);
  EXPECT_EQ(server.client().Get("/play/zentharax.js?v=" + version)->get_header_value("Cache-Control"),
            "public, max-age=31536000, immutable");
  EXPECT_EQ(server.client().Get("/play/zentharax.js?v=0" + version)->get_header_value("Cache-Control"), "no-cache")
      << "another version's link";
}

// The board has an icon of its own, links to the game where it serves it,
// and a game's replay, which never changes, is kept by browsers for long.
// The game's page served here names this server's board (a static host
// serves the tag empty).
TEST(Api, TheBoardHasAnIconAPlayLinkAndReplaysKeptLong) {
  std::string web = temporary_directory("web");
  std::ofstream(web + "/index.html")
      << "<!DOCTYPE html><meta name=\"zentharax-board\" content=\"\"><title>game</title>";
  RunningServer with_game("sqlite", 0, 0, 10, web);
  EXPECT_EQ(with_game.client().Get("/play/")->body,
            "<!DOCTYPE html><meta name=\"zentharax-board\" content=\"/\"><title>game</title>");
  RunningServer without("sqlite", 0, 0);
  EXPECT_NE(with_game.client().Get("/")->body.find("<a href=\"/play/\">"), std::string::npos);
  EXPECT_EQ(without.client().Get("/")->body.find("/play/"), std::string::npos);
  std::string page = without.client().Get("/")->body;
  EXPECT_NE(page.find("<link rel=\"icon\" type=\"image/svg+xml\" href=\"/favicon.svg\">"), std::string::npos);
  for (const char* icon : {"/favicon.svg", "/favicon.ico"}) {
    auto r = without.client().Get(icon);
    ASSERT_TRUE(r) << icon;
    EXPECT_EQ(r->status, 200) << icon;
    EXPECT_EQ(r->get_header_value("Content-Type"), "image/svg+xml") << icon;
    EXPECT_TRUE(r->body.starts_with("<svg")) << icon;
  }
  int64_t id = with_game.submitted_id(with_game.submit(kept_games()[0].replay));
  for (const std::string& path :
       {"/api/games/" + std::to_string(id) + "/replay", "/play/game-" + std::to_string(id) + ".replay"}) {
    auto r = with_game.client().Get(path);
    EXPECT_EQ(r->status, 200) << path;
    EXPECT_EQ(r->get_header_value("Cache-Control"), "public, max-age=31536000, immutable") << path;
  }
}

// Each forgery of a kept game, and the reason it is turned away for.
TEST(Api, ForgeriesAreRejectedEachWithItsReason) {
  RunningServer server("sqlite", 0, 4);
  const std::string& after_title = game_begun_after_the_title().replay;
  const std::string& in_play = game_begun_in_play().replay;
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("no " + from);
    return text.replace(at, from.size(), to);
  };
  auto header_score = [&](const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    std::string score = line.substr(line.find("score=") + 6);
    score.resize(std::min(score.size(), score.find(' ')));
    return replaced(text, "score=" + score + " ", "score=" + std::to_string(std::stoi(score) + 50) + " ");
  };
  // A key press halfway through the game given as another key.
  auto one_input = [](const std::string& text) {
    return edited_replay(text, [](Replay& r, GameState&) {
      auto press = std::find_if(r.entries.begin() + static_cast<std::ptrdiff_t>(r.entries.size() / 2), r.entries.end(),
                                [](const ReplayEntry& e) { return e.kind == ReplayKind::key_down; });
      press->code = press->code == 44 ? 45 : 44;
    });
  };
  auto final_line = [](const std::string& text) {
    return edited_replay(text, [](Replay& r, GameState&) { r.frame_hash ^= 1; });
  };
  auto sound_starts = [](const std::string& text) {
    return edited_replay(text, [](Replay& r, GameState&) { r.starts_hash = r.starts_hash.value() ^ 1; });
  };
  // One of the recorder's clock readings 10 ms before the one ahead of it.
  auto backward_clock = [](const std::string& text) {
    return edited_replay(text, [](Replay& r, GameState&) { r.flush_clock[3].ms = r.flush_clock[2].ms - 10; });
  };
  // The recorder's clock readings as play at 20 Hz makes them.
  auto slowed_clock = [](const std::string& text) {
    return edited_replay(text, [](Replay& r, GameState&) {
      for (Replay::FlushClock& c : r.flush_clock) c.ms = r.flush_clock[0].ms + (c.ms - r.flush_clock[0].ms) * 3;
    });
  };
  // A game with no clock reading after its first second.
  auto unread_clock = [](const std::string& text) {
    return edited_replay(text, [](Replay& r, GameState&) { r.flush_clock.resize(2); });
  };
  struct Forgery {
    const char* what;
    std::string body;
    const char* reason;
  } forgeries[] = {
      {"the header's score", header_score(in_play), "the recording says"},
      {"one input", one_input(in_play), "the replay"},
      {"the final line", final_line(after_title), "the recording with state"},
      {"the sound starts", sound_starts(in_play), "sound starts have the fingerprint"},
      {"a slowed clock", slowed_clock(after_title), "a clock that is not 60 Hz play"},
      {"a clock that runs backwards", backward_clock(after_title), "the clock moved -"},
      {"a clock unread", unread_clock(after_title), "no clock reading between polls 60 and 181"},
      {"a score carried in", with_start_state(after_title, [](GameState& g) { g.score = 50000; }),
       "not where a new game begins"},
      {"ships carried in", with_start_state(after_title, [](GameState& g) { g.lives = 9; }),
       "not where a new game begins"},
      {"a redrawn sprite", with_start_state(in_play, [](GameState& g) { g.sprite_sheet[300] ^= 1; }), "sprite_sheet"},
      {"other terrain", with_start_state(in_play, [](GameState& g) { g.terrain_height[700] -= 1; }), "terrain_height"},
      {"another terrain line", with_start_state(in_play, [](GameState& g) { g.terrain_line[10] += 1; }),
       "terrain_line"},
      {"beams without gaps",
       with_start_state(in_play, [](GameState& g) { std::fill(std::begin(g.laser_gap), std::end(g.laser_gap), 1); }),
       "laser_gap"},
      {"a redrawn glyph", with_start_state(in_play, [](GameState& g) { g.font_glyphs[100] ^= 1; }), "font_glyphs"},
      {"narrower sprite tops", with_start_state(in_play, [](GameState& g) { g.sprite_top_row[3] = 4; }),
       "sprite_top_row"},
      {"wider collision rows", with_start_state(in_play, [](GameState& g) { g.sprite_bottom_row[20] = 16; }),
       "sprite_bottom_row"},
      {"tampered start-state bytes", with_start_state(in_play, [](GameState& g) { g.random_state ^= 0x10000; }),
       "the replay"},
  };
  std::vector<int64_t> ids;
  for (const Forgery& f : forgeries) ids.push_back(server.submitted_id(server.submit(f.body)));
  for (size_t i = 0; i < ids.size(); ++i) {
    json game = server.verdict(ids[i]);
    EXPECT_EQ(game["status"], "rejected") << forgeries[i].what;
    std::string reason = game["reason"];
    EXPECT_NE(reason.find(forgeries[i].reason), std::string::npos) << forgeries[i].what << ": " << reason;
    EXPECT_TRUE(game["score"].is_null()) << forgeries[i].what;
  }
  // The originals pass: every forgery above is refused for what was edited.
  EXPECT_EQ(server.verdict(server.submitted_id(server.submit(after_title)))["status"], "verified");
  EXPECT_EQ(server.verdict(server.submitted_id(server.submit(in_play)))["status"], "verified");
  EXPECT_EQ(json::parse(server.client().Get("/api/scores")->body)["total"], 2);
}

}  // namespace
