// A game sent live through a network that loses answers, a server that
// fails, refuses for a while or forgets lines: the server ends with every
// line once, in order, and the board's verdict is awaited.
#include "app/live_sender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = LiveSender::Clock;
using std::chrono::milliseconds;

constexpr const char* kServer = "http://scores.test";
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";
constexpr int64_t kLiveId = 31;
constexpr int64_t kBoardId = 7;

// What the server does with a request: keeps it and answers, keeps it and
// the answer is lost, or neither (down, failing, busy).
enum class Fate { answered, answer_lost, unreached, failing, busy };

NetAnswer reply(long status, std::string body) {
  NetAnswer answer;
  answer.status = status;
  answer.body = std::move(body);
  return answer;
}

// A live game as the server keeps it.
struct ServerGame {
  std::vector<std::string> lines;
  bool ended = false;
  std::string score;  // the score= of the request that ended it
};

// The server's side of the live routes, as the protocol has it: live game
// 31 + N is its Nth, and goes on the board as game 7 + N.
struct FakeServer {
  std::vector<ServerGame> games;
  std::vector<Clock::time_point> sent_at;  // every request's time
  std::string day;                         // of the last open
  int submissions = 0;                     // kept games sent

  NetAnswer handle(const NetRequest& request) {
    const std::string live = std::string(kServer) + "/api/live";
    if (request.url.starts_with(live + "?name=")) {
      size_t at = request.url.find("&day=");
      day = at == std::string::npos ? "" : request.url.substr(at + 5);
      games.emplace_back();
      std::string id = std::to_string(kLiveId + static_cast<int64_t>(games.size()) - 1);
      return reply(201, R"({"id": )" + id + R"(, "key": ")" + std::string(kKey) + R"(", "watch": "/play/?live=)" + id +
                            R"(", "stream": "/api/live/)" + id + R"(/stream"})");
    }
    if (request.url.starts_with(live + "/")) {
      size_t id_end = request.url.find('/', live.size() + 1);
      size_t n = std::stoul(request.url.substr(live.size() + 1)) - static_cast<size_t>(kLiveId);
      const std::string rest = "/lines?from=";
      if (n < games.size() && request.url.compare(id_end, rest.size(), rest) == 0) {
        return add_lines(games[n], n, request.url.substr(id_end + rest.size()), request.body);
      }
    }
    std::string board = std::string(kServer) + "/api/games/";
    if (request.url.starts_with(board)) {
      size_t n = std::stoul(request.url.substr(board.size())) - static_cast<size_t>(kBoardId);
      if (n < games.size() && games[n].ended) {
        return reply(200, R"({"status": "verified", "score": )" + games[n].score + R"(, "wave": 2, "rank": 1})");
      }
    }
    if (request.url == std::string(kServer) + "/api/scores?limit=1") return reply(200, R"({"total": 3})");
    if (request.url.starts_with(std::string(kServer) + "/api/games?name=")) return submitted(request.body);
    return reply(404, R"({"error": "no such route"})");
  }

  // A kept game sent: known by its text, the game ended live with those lines.
  NetAnswer submitted(const std::string& body) {
    ++submissions;
    for (size_t n = 0; n < games.size(); ++n) {
      std::string kept;
      for (const std::string& line : games[n].lines) {
        if (!line.starts_with("flush ") || line.find(" clock ") != std::string::npos) kept += line;
      }
      size_t score = kept.find(" score=0 ");
      if (score != std::string::npos) kept.replace(score, 9, " score=" + games[n].score + " ");
      if (games[n].ended && kept == body) {
        return reply(202,
                     R"({"id": )" + std::to_string(kBoardId + static_cast<int64_t>(n)) + R"(, "status": "queued"})");
      }
    }
    return reply(400, R"({"error": "not a whole kept game"})");
  }

  NetAnswer add_lines(ServerGame& game, size_t n, const std::string& query, const std::string& body) {
    std::vector<std::string>& lines = game.lines;
    size_t amp = query.find('&');
    size_t from = std::stoul(query.substr(0, amp));
    std::string acked = std::to_string(lines.size());
    if (!body.starts_with(std::string(kKey) + "\n")) return reply(403, R"({"error": "wrong key"})");
    if (game.ended) return reply(410, R"({"error": "ended", "acked": )" + acked + "}");
    if (from > lines.size()) return reply(409, R"({"error": "from past the end", "acked": )" + acked + "}");
    std::vector<std::string> sent;
    for (size_t at = body.find('\n') + 1; at < body.size();) {
      size_t end = body.find('\n', at);
      sent.push_back(body.substr(at, end - at + 1));
      at = end + 1;
    }
    for (size_t i = lines.size() - from; i < sent.size(); ++i) lines.push_back(sent[i]);
    std::string answer = R"({"acked": )" + std::to_string(lines.size()) + R"(, "watchers": 3)";
    if (!lines.empty() && lines.back().starts_with("final ")) {
      game.ended = true;
      if (amp != std::string::npos && query.substr(amp).starts_with("&score=")) game.score = query.substr(amp + 7);
      answer += R"(, "game": )" + std::to_string(kBoardId + static_cast<int64_t>(n)) + R"(, "status": "queued")";
    }
    return reply(200, answer + "}");
  }
};

struct Case {
  const char* what;
  // The fate of the request sent at that time since the first game began.
  std::function<Fate(milliseconds since_start, int request)> fate;
  // Before that request, the server forgets the lines past its first n.
  std::optional<std::pair<int, size_t>> forgets = {};
  // Before that request, the server ends the live game in play (nothing
  // came for too long).
  std::optional<int> abandons = {};
  int games = 1;  // played one after the other
  // The answer to the lines with the final line lost, the first time.
  bool final_answer_lost = false;
};

struct Outcome {
  FakeServer server;
  std::vector<std::vector<std::string>> game_lines;  // each game's, as the recorder wrote them
  bool done = false;
  bool verified = false;
  std::vector<std::string> captions;
};

// Games of 40 seconds at 60 passes a second: a line in every fifth pass, a
// clock reading every second, the final line last, the next game at once;
// then the verdicts.
Outcome play_live(const Case& c, const std::string& daily = "") {
  Outcome out;
  Clock::time_point start{};
  Clock::time_point now = start;
  std::deque<NetAnswer> answers;
  uint32_t last_id = 0;
  int request = 0;
  bool final_lost = false;
  LiveSender sender(kServer, "ada", "zentharax", [&](const NetRequest& r) {
    NetAnswer answer;
    answer.id = ++last_id;
    FakeServer& server = out.server;
    server.sent_at.push_back(now);
    if (c.forgets && c.forgets->first == request) server.games.back().lines.resize(c.forgets->second);
    if (c.abandons && *c.abandons == request) server.games.back().ended = true;
    Fate fate = c.fate(std::chrono::duration_cast<milliseconds>(now - start), request++);
    if (c.final_answer_lost && !final_lost && r.body.find("\nfinal ") != std::string::npos) {
      fate = Fate::answer_lost;
      final_lost = true;
    }
    if (fate == Fate::answered || fate == Fate::answer_lost) {
      NetAnswer kept = server.handle(r);
      if (fate == Fate::answered) {
        answer.status = kept.status;
        answer.body = kept.body;
      }
    } else if (fate == Fate::failing) {
      answer.status = 503;
      answer.retry_after = 1;
      answer.body = R"({"error": "database away"})";
    } else if (fate == Fate::busy) {
      answer.status = 429;
      answer.retry_after = 5;
      answer.body = R"({"error": "too many lines"})";
    }
    if (answer.status == 0) answer.failure = "Connection refused";
    answers.push_back(answer);
    return answer.id;
  });
  auto tick = [&] {
    // Answers come a pass after their request.
    std::deque<NetAnswer> come = std::move(answers);
    answers.clear();
    for (const NetAnswer& a : come) EXPECT_TRUE(sender.answered(a, now));
    sender.step(now);
    out.captions.push_back(sender.caption_note());
    now += milliseconds(16);
  };
  constexpr int kPasses = 40 * 60;
  auto piece = [&](GameLines lines) {
    for (size_t at = 0; at < lines.text.size();) {
      size_t end = lines.text.find('\n', at);
      out.game_lines.back().push_back(lines.text.substr(at, end - at + 1));
      at = end + 1;
    }
    sender.add(std::move(lines));
  };
  for (int game = 0; game < c.games; ++game) {
    out.game_lines.emplace_back();
    piece({true, false,
           "zentharax-replay 4 version=0.2.0 score=0 start=138605\nstart eNrt" + std::to_string(game) + "\n", 0, 0,
           daily});
    for (int pass = 1; pass <= kPasses; ++pass) {
      std::string text;
      if (pass % 60 == 0) text += "flush " + std::to_string(pass) + " clock " + std::to_string(pass * 16) + "\n";
      if (pass % 5 == 0) text += std::to_string(pass - 1) + " 28 down\n";
      bool ends = pass == kPasses;
      if (ends) text += "final " + std::to_string(pass) + " state 00 frame 00 starts 00\n";
      piece({false, ends, text, pass, ends ? 4250 + game : 0, ""});
      tick();
    }
  }
  // The verdicts and the lines left, within ten minutes.
  for (int i = 0; i < 10 * 60 * 60 && !sender.done(); ++i) tick();
  out.done = sender.done();
  out.verified = sender.all_verified();
  return out;
}

bool clockless_flush(const std::string& line) {
  return line.starts_with("flush ") && line.find(" clock ") == std::string::npos;
}

Fate always_answered(milliseconds, int) { return Fate::answered; }

}  // namespace

// The games the server put on the board, with their live and board ids.
struct Delivered {
  const ServerGame* game;
  int64_t live_id, board_id;
};
std::vector<Delivered> delivered(const FakeServer& server) {
  std::vector<Delivered> out;
  for (size_t n = 0; n < server.games.size(); ++n) {
    const ServerGame& game = server.games[n];
    if (game.ended && !game.lines.empty() && game.lines.back().starts_with("final ")) {
      out.push_back({&game, kLiveId + static_cast<int64_t>(n), kBoardId + static_cast<int64_t>(n)});
    }
  }
  return out;
}

TEST(LiveSender, EveryLineReachesTheServerOnceAndInOrder) {
  auto away = [](int from_s, int to_s) {
    return [=](milliseconds t, int) {
      return t >= milliseconds(from_s * 1000) && t < milliseconds(to_s * 1000) ? Fate::unreached : Fate::answered;
    };
  };
  struct Expected {
    Case c;
    size_t opens;
  };
  const Expected cases[] = {
      {{"answered at once", always_answered}, 1},
      {{"every third answer lost after the server kept its lines",
        [](milliseconds, int n) { return n % 3 == 2 ? Fate::answer_lost : Fate::answered; }},
       1},
      {{"the server failing for its first five requests, then well",
        [](milliseconds, int n) { return n < 5 ? Fate::failing : Fate::answered; }},
       1},
      {{"the server forgets lines it acknowledged: 409 from a lower index", always_answered, {{12, 10}}}, 1},
      {{"no server from the 5th to the 25th second of play", away(5, 25)}, 1},
      {{"the open lost twice", [](milliseconds, int n) { return n < 2 ? Fate::unreached : Fate::answered; }}, 1},
      {{"the server ends the game in play (410): live again as a new game, from its first line",
        always_answered,
        {},
        6},
       2},
      {{"two games, the server away from the middle of the first to the middle of the second", away(20, 60), {}, {}, 2},
       2},
      {{"the answer to the final line lost: the game learnt on the board by sending it as a kept game",
        always_answered,
        {},
        {},
        1,
        true},
       1},
  };
  for (const Expected& e : cases) {
    const Case& c = e.c;
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Outcome out = play_live(c);
    std::string said = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(out.done);
    EXPECT_TRUE(out.verified);
    EXPECT_EQ(out.server.games.size(), e.opens);
    EXPECT_EQ(out.server.submissions, c.final_answer_lost ? 1 : 0);
    std::vector<Delivered> games = delivered(out.server);
    ASSERT_EQ(games.size(), static_cast<size_t>(c.games));
    for (size_t g = 0; g < games.size(); ++g) {
      SCOPED_TRACE("game " + std::to_string(g + 1));
      const std::vector<std::string>& lines = games[g].game->lines;
      EXPECT_EQ(games[g].game->score, std::to_string(4250 + g));
      std::vector<std::string> kept;
      for (const std::string& line : lines) {
        if (!clockless_flush(line)) kept.push_back(line);
      }
      EXPECT_EQ(kept, out.game_lines[g]);
      // The added flush lines count the polls up, never past the lines after them.
      int32_t flushed = 0;
      for (const std::string& line : lines) {
        if (!clockless_flush(line)) continue;
        int32_t polls = std::stoi(line.substr(6));
        EXPECT_GT(polls, flushed) << line;
        flushed = polls;
      }
      EXPECT_GT(flushed, 0);
      std::string live = std::to_string(games[g].live_id), board = std::to_string(games[g].board_id);
      EXPECT_NE(
          said.find("zentharax: live game " + live + ": watch it at http://scores.test/play/?live=" + live + "\n"),
          std::string::npos)
          << said;
      EXPECT_NE(said.find("zentharax: game " + board + " verified: score " + std::to_string(4250 + g) +
                          ", wave 2, rank 1 of 3 (http://scores.test/api/games/" + board + ")\n"),
                std::string::npos)
          << said;
    }
  }
}

TEST(LiveSender, GamesWaitInLineForAServerAwayUpToTheirBound) {
  // Six games played while the server is away, then it is back: the first
  // four waited and go, the other two are not sent.
  const Case c{"away",
               [](milliseconds t, int) { return t < milliseconds(6 * 40 * 1000) ? Fate::unreached : Fate::answered; },
               {},
               {},
               6};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Outcome out = play_live(c);
  testing::internal::GetCapturedStdout();
  std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(out.done);
  EXPECT_FALSE(out.verified);
  std::vector<Delivered> games = delivered(out.server);
  ASSERT_EQ(games.size(), LiveSender::kMostGamesWaiting);
  for (size_t g = 0; g < games.size(); ++g) EXPECT_EQ(games[g].game->score, std::to_string(4250 + g));
  const std::string dropped =
      "zentharax: this game is not sent live: 4 games before it still wait for the score server\n";
  size_t first = errors.find(dropped);
  ASSERT_NE(first, std::string::npos) << errors;
  EXPECT_NE(errors.find(dropped, first + 1), std::string::npos) << errors;
}

TEST(LiveSender, RequestsComeAtMostEveryHalfSecondAndAfterTheServersRetryAfter) {
  struct Timing {
    const char* what;
    Case c;
    milliseconds least_gap;  // between two requests for lines after the first refusal
  };
  const Timing timings[] = {
      {"answered", {"answered", always_answered}, LiveSender::kSendEvery},
      {"busy: 429 with Retry-After 5",
       {"busy", [](milliseconds, int n) { return n == 4 ? Fate::busy : Fate::answered; }},
       milliseconds(5000)},
      {"failing: 503 with Retry-After 1",
       {"failing", [](milliseconds, int n) { return n == 4 ? Fate::failing : Fate::answered; }},
       milliseconds(1000)},
  };
  for (const Timing& t : timings) {
    SCOPED_TRACE(t.what);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Outcome out = play_live(t.c);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(out.done);
    const std::vector<Clock::time_point>& at = out.server.sent_at;
    // The lines' requests: after the open, before the verdict's.
    ASSERT_GT(at.size(), 8u);
    for (size_t i = 2; i + 2 < at.size(); ++i) {
      EXPECT_GE(at[i] - at[i - 1], i == 5 ? t.least_gap : LiveSender::kSendEvery) << "request " << i;
    }
  }
}

TEST(LiveSender, ADailyGameOpensOnItsDaysBoardAndTheCaptionSaysWhatTheServerSaid) {
  struct Daily {
    const char* daily;
    const char* day;  // on the open
  };
  for (const Daily& d : {Daily{"2027-01-04", "2027-01-04"}, Daily{"4242", ""}, Daily{"", ""}}) {
    SCOPED_TRACE(d.daily);
    testing::internal::CaptureStdout();
    Outcome out = play_live({"answered", always_answered}, d.daily);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.server.day, d.day);
  }
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Outcome out =
      play_live({"down for a while",
                 [](milliseconds t, int) {
                   return t >= milliseconds(5000) && t < milliseconds(10000) ? Fate::unreached : Fate::answered;
                 },
                 {}});
  testing::internal::GetCapturedStdout();
  std::string errors = testing::internal::GetCapturedStderr();
  auto said_at = [&](int second) { return out.captions[static_cast<size_t>(second * 1000 / 16)]; };
  EXPECT_EQ(said_at(3), "live, 3 watching");
  EXPECT_EQ(said_at(8), "live, the score server cannot be reached");
  EXPECT_EQ(said_at(15), "live, 3 watching");
  EXPECT_EQ(out.captions.back(), "");
  // Told once, not at every try.
  EXPECT_EQ(errors,
            "zentharax: cannot reach the score server at http://scores.test: Connection refused; the game's lines are "
            "kept and sent again\n");
}
