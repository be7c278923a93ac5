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

// The server's side of the live routes, as the protocol has it.
struct FakeServer {
  std::vector<std::string> lines;
  bool ended = false;
  std::string score;  // the score= of the request that ended it
  int opens = 0;
  std::vector<Clock::time_point> sent_at;  // every request's time
  std::string day;                         // of the open

  NetAnswer handle(const NetRequest& request) {
    const std::string live = std::string(kServer) + "/api/live";
    if (request.url.starts_with(live + "?name=")) {
      ++opens;
      size_t at = request.url.find("&day=");
      if (at != std::string::npos) day = request.url.substr(at + 5);
      return reply(201, R"({"id": 31, "key": ")" + std::string(kKey) +
                            R"(", "watch": "/play/?live=31", "stream": "/api/live/31/stream"})");
    }
    std::string lines_url = live + "/" + std::to_string(kLiveId) + "/lines?from=";
    if (request.url.starts_with(lines_url)) return add_lines(request.url.substr(lines_url.size()), request.body);
    std::string game_url = std::string(kServer) + "/api/games/" + std::to_string(kBoardId);
    if (request.url == game_url) {
      return reply(200, R"({"id": 7, "status": "verified", "score": )" + score + R"(, "wave": 2, "rank": 1})");
    }
    if (request.url == std::string(kServer) + "/api/scores?limit=1") return reply(200, R"({"total": 3})");
    return reply(404, R"({"error": "no such route"})");
  }

  NetAnswer add_lines(const std::string& query, const std::string& body) {
    size_t amp = query.find('&');
    size_t from = std::stoul(query.substr(0, amp));
    std::string acked = std::to_string(lines.size());
    if (!body.starts_with(std::string(kKey) + "\n")) return reply(403, R"({"error": "wrong key"})");
    if (ended) return reply(410, R"({"error": "ended", "acked": )" + acked + "}");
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
      ended = true;
      if (amp != std::string::npos && query.substr(amp).starts_with("&score=")) score = query.substr(amp + 7);
      answer += R"(, "game": 7, "status": "queued")";
    }
    return reply(200, answer + "}");
  }
};

struct Case {
  const char* what;
  // The fate of the request sent at that time since the game began.
  std::function<Fate(milliseconds since_start, int request)> fate;
  // Before that request, the server forgets the lines past its first n.
  std::optional<std::pair<int, size_t>> forgets;
};

struct Outcome {
  FakeServer server;
  std::vector<std::string> game_lines;  // as the recorder wrote them
  bool done = false;
  bool verified = false;
  std::vector<std::string> captions;
};

// A game of 40 seconds at 60 passes a second: a line in every fifth pass, a
// clock reading every second, the final line last; then the verdict.
Outcome play_live(const Case& c, const std::string& daily = "") {
  Outcome out;
  Clock::time_point start{};
  Clock::time_point now = start;
  std::deque<NetAnswer> answers;
  uint32_t last_id = 0;
  int request = 0;
  LiveSender sender(kServer, "ada", "zentharax", [&](const NetRequest& r) {
    NetAnswer answer;
    answer.id = ++last_id;
    out.server.sent_at.push_back(now);
    if (c.forgets && c.forgets->first == request) out.server.lines.resize(c.forgets->second);
    Fate fate = c.fate(std::chrono::duration_cast<milliseconds>(now - start), request++);
    if (fate == Fate::answered || fate == Fate::answer_lost) {
      NetAnswer kept = out.server.handle(r);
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
      out.game_lines.push_back(lines.text.substr(at, end - at + 1));
      at = end + 1;
    }
    sender.add(std::move(lines));
  };
  piece({true, false, "zentharax-replay 4 version=0.2.0 score=0 start=138605\nstart eNrt\n", 0, 0, daily});
  for (int pass = 1; pass <= kPasses; ++pass) {
    std::string text;
    if (pass % 60 == 0) text += "flush " + std::to_string(pass) + " clock " + std::to_string(pass * 16) + "\n";
    if (pass % 5 == 0) text += std::to_string(pass - 1) + " 28 down\n";
    bool ends = pass == kPasses;
    if (ends) text += "final " + std::to_string(pass) + " state 00 frame 00 starts 00\n";
    piece({false, ends, text, pass, ends ? 4250 : 0, ""});
    tick();
  }
  // The verdict and the lines left, within ten minutes.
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

TEST(LiveSender, EveryLineReachesTheServerOnceAndInOrder) {
  const Case cases[] = {
      {"answered at once", always_answered, {}},
      {"every third answer lost after the server kept its lines",
       [](milliseconds, int n) { return n % 3 == 2 ? Fate::answer_lost : Fate::answered; },
       {}},
      {"the server failing for its first five requests, then well",
       [](milliseconds, int n) { return n < 5 ? Fate::failing : Fate::answered; },
       {}},
      {"the server forgets lines it acknowledged: 409 from a lower index", always_answered, {{12, 10}}},
      {"no server from the 5th to the 25th second of play",
       [](milliseconds t, int) {
         return t >= milliseconds(5000) && t < milliseconds(25000) ? Fate::unreached : Fate::answered;
       },
       {}},
      {"the open lost twice", [](milliseconds, int n) { return n < 2 ? Fate::unreached : Fate::answered; }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Outcome out = play_live(c);
    std::string said = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(out.done);
    EXPECT_TRUE(out.verified);
    EXPECT_EQ(out.server.opens, 1);
    EXPECT_TRUE(out.server.ended);
    EXPECT_EQ(out.server.score, "4250");
    std::vector<std::string> kept;
    for (const std::string& line : out.server.lines) {
      if (!clockless_flush(line)) kept.push_back(line);
    }
    EXPECT_EQ(kept, out.game_lines);
    // The added flush lines count the polls up, never past the lines after them.
    int32_t flushed = 0;
    for (const std::string& line : out.server.lines) {
      if (!clockless_flush(line)) continue;
      int32_t polls = std::stoi(line.substr(6));
      EXPECT_GT(polls, flushed) << line;
      flushed = polls;
    }
    EXPECT_GT(flushed, 0);
    EXPECT_NE(said.find("zentharax: live game 31: watch it at http://scores.test/play/?live=31\n"), std::string::npos)
        << said;
    EXPECT_NE(
        said.find("zentharax: game 7 verified: score 4250, wave 2, rank 1 of 3 (http://scores.test/api/games/7)\n"),
        std::string::npos)
        << said;
  }
}

TEST(LiveSender, RequestsComeAtMostEveryHalfSecondAndAfterTheServersRetryAfter) {
  struct Timing {
    const char* what;
    Case c;
    milliseconds least_gap;  // between two requests for lines after the first refusal
  };
  const Timing timings[] = {
      {"answered", {"answered", always_answered, {}}, LiveSender::kSendEvery},
      {"busy: 429 with Retry-After 5",
       {"busy", [](milliseconds, int n) { return n == 4 ? Fate::busy : Fate::answered; }, {}},
       milliseconds(5000)},
      {"failing: 503 with Retry-After 1",
       {"failing", [](milliseconds, int n) { return n == 4 ? Fate::failing : Fate::answered; }, {}},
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
    Outcome out = play_live({"answered", always_answered, {}}, d.daily);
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
