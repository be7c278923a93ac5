// A submitted game's verdict as the server's answers make it: each
// verdict's line, asked again while the game waits or the server is away,
// and given up at the bound.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/score_submission.h"

namespace {

using Clock = VerdictWatch::Clock;
using std::chrono::seconds;

NetAnswer reply(long status, std::string body) {
  NetAnswer answer;
  answer.status = status;
  answer.body = std::move(body);
  return answer;
}

// What one simulated watch left behind. The outcome stays empty if the loop ran out of steps
// before the verdict was settled.
struct Said {
  std::optional<int> outcome;
  std::string out, err;
  int asked = 0;  // the game's record asked for
  seconds took{0};
};

// The record's answers in turn (the last again and again), the board's
// count for a rank; two minutes and a half at most.
Said watch(const std::vector<NetAnswer>& records) {
  // Time here is simulated: it starts at the clock's epoch and moves only when the loop jumps to
  // next_time(), so a 120 s watch needs no real waiting.
  Clock::time_point start{};
  Clock::time_point now = start;
  VerdictWatch verdict("http://s.test", 5, "zentharax", now);
  Said said;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // The step limit ends a watch that never settles. Each step is one wait or one answered request,
  // so 241 askings with a wait between them take about 480 steps, well inside 1000.
  for (int i = 0; i < 1000 && !verdict.outcome(); ++i) {
    std::optional<NetRequest> request = verdict.due(now);
    if (!request) {
      // due() may settle the outcome itself and hand back no request, as when the watch gives up.
      // There is then no next time to move on to.
      if (verdict.outcome()) break;
      // A next time that is not later than now would leave the simulated clock standing still.
      EXPECT_GT(verdict.next_time(), now);
      now = verdict.next_time();
      continue;
    }
    EXPECT_FALSE(request->post);
    // The board is asked for its total alone, the 12 in "rank 3 of 12". This request is not
    // counted in asked.
    if (request->url == "http://s.test/api/scores?limit=1") {
      verdict.answered(reply(200, R"({"entries": [], "total": 12})"), now);
      continue;
    }
    EXPECT_EQ(request->url, "http://s.test/api/games/5");
    size_t n = static_cast<size_t>(said.asked++);
    // With three records, askings 0, 1 and 2 get their own and later ones get record 2 again. The
    // list must not be empty, or size() - 1 would wrap round.
    verdict.answered(records[std::min(n, records.size() - 1)], now);
  }
  said.out = testing::internal::GetCapturedStdout();
  said.err = testing::internal::GetCapturedStderr();
  said.outcome = verdict.outcome();
  said.took = std::chrono::duration_cast<seconds>(now - start);
  return said;
}

}  // namespace

TEST(VerdictWatch, EachVerdictIsToldInItsLine) {
  // These two answers settle nothing, so the watch asks again after either.
  const NetAnswer queued = reply(200, R"({"id": 5, "status": "queued"})");
  const NetAnswer away = reply(503, R"({"error": "the database is not available"})");
  struct Case {
    const char* what;
    std::vector<NetAnswer> records;
    int outcome;
    const char* out;
    const char* err;
    int asked;  // at least
  };
  // Only a verified game gives outcome 0 and writes to stdout. The empty string in each case
  // checks that the other stream stayed silent.
  const Case cases[] = {
      {"verified after a wait",
       {queued, queued, reply(200, R"({"status": "verified", "score": 150, "wave": 2, "rank": 3})")},
       0,
       "zentharax: game 5 verified: score 150, wave 2, rank 3 of 12 (http://s.test/api/games/5)\n",
       "",
       3},
      {"verified with no rank",
       {reply(200, R"({"status": "verified", "score": 150, "wave": 2, "rank": null})")},
       0,
       "zentharax: game 5 verified: score 150, wave 2, rank not known (http://s.test/api/games/5)\n",
       "",
       1},
      {"rejected",
       {queued, reply(200, R"({"status": "rejected", "reason": "the clock runs fast"})")},
       1,
       "",
       "zentharax: game 5 rejected: the clock runs fast\n",
       2},
      {"not judged: the verifier failed",
       {queued, reply(200, R"({"status": "error", "reason": "the verifier was killed"})")},
       1,
       "",
       "zentharax: game 5: the score server could not judge it (the verifier was killed); sending it again queues it "
       "again\n",
       2},
      {"the server away, then back",
       {away, away, reply(200, R"({"status": "rejected", "reason": "no"})")},
       1,
       "",
       "zentharax: game 5 rejected: no\n",
       3},
      {"no such game",
       {reply(404, R"({"error": "no such game"})")},
       1,
       "",
       "zentharax: the score server refused the game (HTTP 404): no such game\n",
       1},
      {"queued for ever",
       {queued},
       1,
       "",
       "zentharax: no verdict for game 5 after 120 s; it will be at http://s.test/api/games/5\n",
       200},
      {"away for ever",
       {away},
       1,
       "",
       "zentharax: no verdict for game 5 after 120 s (the score server is not available (HTTP 503): the database is "
       "not available); it will be at http://s.test/api/games/5\n",
       200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Said said = watch(c.records);
    // An empty optional equals no int, so a watch that never settled fails here too.
    EXPECT_EQ(said.outcome, c.outcome);
    EXPECT_EQ(said.out, c.out);
    EXPECT_EQ(said.err, c.err);
    // The 200 of the endless cases shows that the asking went on through the wait; 241 is one at
    // the start plus 240 half seconds.
    EXPECT_GE(said.asked, c.asked);
    // At most every half second, for two minutes.
    EXPECT_LE(said.asked, 241);
    EXPECT_LE(said.took, seconds(120));
  }
}
