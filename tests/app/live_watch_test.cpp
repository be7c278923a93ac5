// Watching a live game: a kept game's lines handed over as a live game's
// come, in pieces of every size, are played to the player's fingerprints,
// never a pass before its lines, waiting on the last frame when they stop
// and catching up when they come all at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/live_watch.h"
#include "app/program.h"
#include "parsing/line_reader.h"
#include "platform/fake_platform.h"
#include "platform/keys.h"
#include "replay/live_replay.h"
#include "replay/replay_file.h"
#include "scores/game_recorder.h"
#include "screens/screen_text.h"
#include "support/losing_game.h"

namespace {

// A game the fake player plays for some seconds, then ends with Escape,
// kept; its lines as a live game sends them: the header's score not known.
const std::vector<std::string>& live_lines() {
  static const std::vector<std::string> lines = [] {
    FakePlatform fake;
    fake.log_calls = false;
    fly_into_the_enemies(fake, 900);
    fake.press(900, key::kEscape);
    std::vector<FinishedGame> games;
    run_program(fake, {"", [&](FinishedGame&& done) { games.push_back(std::move(done)); }});
    EXPECT_EQ(games.size(), 1u);
    std::string text = games.at(0).replay_text();
    text = std::regex_replace(text, std::regex(" score=[0-9]+ "), " score=0 ", std::regex_constants::format_first_only);
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }();
  return lines;
}

// The same lines with a clockless flush line wherever a player's sending
// may put one: at the start of any pass, after the lines of the polls
// before it. Flush N says no more entries come for polls 0 to N - 1; the
// readings the pass before made after its poll (counted poll N) may still
// follow it.
std::vector<std::string> flushed_every_pass(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  int32_t next = 0;  // the next flush count not yet written
  for (const std::string& line : lines) {
    std::vector<std::string_view> f = split_fields(line);
    bool entry = !f.empty() && f[0].find_first_not_of("0123456789") == std::string_view::npos;
    if (entry || f[0] == "final") {
      int32_t poll = static_cast<int32_t>(*parse_number(f[entry ? 0 : 1], 0, INT32_MAX));
      while (next <= poll) {
        std::string flush = replay_flush_line(next++);
        out.push_back(flush.substr(0, flush.size() - 1));
      }
    } else if (f[0] == "flush") {
      next = std::max(next, static_cast<int32_t>(*parse_number(f[1], 0, INT32_MAX)) + 1);
    }
    out.push_back(line);
  }
  return out;
}

// The lines come piece lines a frame (each time the watcher has taken all
// there was); a piece of 0 stops them after stop_after lines until
// resumed. ended() says why once all are taken.
class PiecesSource : public LiveSource {
 public:
  PiecesSource(std::vector<std::string> lines, size_t piece, std::string end = "the player's game is over")
      : lines_(std::move(lines)), piece_(piece), end_(std::move(end)) {}

  bool next_line(std::string& line) override {
    if (given_ < released_) {
      line = lines_[given_++];
      return true;
    }
    ++frames_;
    if (on_frame) on_frame(*this);
    if (!held_) released_ = std::min({lines_.size(), released_ + piece_, limit});
    return false;
  }
  std::string ended() override { return given_ == lines_.size() ? end_ : ""; }

  std::function<void(PiecesSource&)> on_frame;
  size_t limit = SIZE_MAX;  // released at most
  bool held_ = false;
  size_t given_ = 0;
  size_t released_ = 0;
  int frames_ = 0;

 private:
  std::vector<std::string> lines_;
  size_t piece_;
  std::string end_;
};

struct Watch {
  int status;
  std::string out;
  std::string err;
  int presents;
};

Watch watch(FakePlatform& fake, LiveSource& source) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int status = run_live_watch(fake, source, "live game 7", "zentharax");
  std::string out = testing::internal::GetCapturedStdout();
  return {status, out, testing::internal::GetCapturedStderr(), fake.presents};
}

// Whether a frame presented while the watch polled showed text centred on
// the notice's row (the watch's words at its end).
struct Shown {
  FakePlatform* fake;
  std::string text;
  bool seen = false;
};

void look_for(FakePlatform& fake, Shown& shown) {
  shown.fake = &fake;
  fake.after_poll = [](int, void* context) {
    auto& s = *static_cast<Shown*>(context);
    int col = 20 - static_cast<int>(s.text.size()) / 2;
    if (s.fake->surface.size() >= size_t{kScreenWidth} * kScreenHeight &&
        screen_text::shows(s.fake->surface.data(), col, 24, s.text)) {
      s.seen = true;
    }
  };
  fake.after_poll_context = &shown;
}

// The count on the final line.
int32_t final_polls(const std::vector<std::string>& lines) {
  return static_cast<int32_t>(std::stol(lines.back().substr(6)));
}

TEST(LiveWatch, PiecesOfEverySizePlayToThePlayersFingerprints) {
  const std::vector<std::string>& kept = live_lines();
  const std::vector<std::string> every_pass = flushed_every_pass(kept);
  ASSERT_GT(every_pass.size(), kept.size() + 500);
  struct Case {
    const char* lines_are;
    const std::vector<std::string>& lines;
    size_t piece;
  };
  std::vector<Case> cases;
  for (size_t piece :
       {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{17}, size_t{64}, size_t{500}, size_t{100000}}) {
    cases.push_back({"the kept game's", kept, piece});
    cases.push_back({"flushed every pass", every_pass, piece});
  }
  for (const Case& c : cases) {
    const std::vector<std::string>& lines = c.lines;
    const std::string prints = lines.back().substr(lines.back().find(" state ") + 7);
    size_t piece = c.piece;
    SCOPED_TRACE(std::string(c.lines_are) + ", lines a frame: " + std::to_string(piece));
    FakePlatform fake;
    fake.log_calls = false;
    PiecesSource source(lines, piece);
    Watch w = watch(fake, source);
    EXPECT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(w.err, "");
    std::string polls = std::to_string(final_polls(lines));
    std::string state = prints.substr(0, 16);
    EXPECT_EQ(w.out.rfind("zentharax: live game 7: the game ended on the player's fingerprints, " + polls +
                              " polls: state " + state,
                          0),
              0u)
        << w.out;
    EXPECT_EQ(fake.caption, "ZENTHARAX  live game 7");
  }
}

// The lines held just past a flush line that the pass before it still
// has readings after (counted its poll): the watcher plays up to that
// pass, not into it, and goes on when the lines do.
TEST(LiveWatch, APassIsNotPlayedBeforeItsReadingsAfterItsPoll) {
  const std::vector<std::string> lines = flushed_every_pass(live_lines());
  std::vector<size_t> holds;  // the index just past such a flush line
  for (size_t i = 1; i + 1 < lines.size() && holds.size() < 4; ++i) {
    std::vector<std::string_view> next = split_fields(lines[i + 1]);
    bool reading = next.size() >= 2 && (next[1] == "clock" || next[1] == "voice");
    if (reading && lines[i] == "flush " + std::string(next[0]) && std::stoi(std::string(next[0])) > 2 * kLiveLeadPolls)
      holds.push_back(i + 1);
  }
  ASSERT_FALSE(holds.empty());
  for (size_t hold : holds) {
    SCOPED_TRACE("held after " + lines[hold - 1] + ", before " + lines[hold]);
    FakePlatform fake;
    fake.log_calls = false;
    PiecesSource source(lines, 100000);
    int held_frames = 0;
    source.on_frame = [&](PiecesSource& s) {
      // Up to the hold at once, then nothing for a while, then the rest.
      if (s.released_ >= hold && held_frames <= 300) ++held_frames;
      s.limit = held_frames <= 300 ? hold : SIZE_MAX;
    };
    Watch w = watch(fake, source);
    EXPECT_EQ(w.status, 0) << w.err;
    EXPECT_NE(w.out.find("the game ended on the player's fingerprints"), std::string::npos) << w.out;
    EXPECT_GT(held_frames, 300);
  }
}

TEST(LiveWatch, AllLinesAtOnceAreCaughtUpWithSeveralPassesAFrame) {
  const std::vector<std::string>& lines = live_lines();
  FakePlatform fake;
  fake.log_calls = false;
  PiecesSource source(lines, lines.size());
  Shown end{nullptr, "ended on the player's fingerprints"};
  look_for(fake, end);
  Watch w = watch(fake, source);
  EXPECT_EQ(w.status, 0) << w.err;
  EXPECT_TRUE(end.seen);
  // The intro and the screens around the game present a few dozen frames;
  // one a pass would present the game's polls again.
  EXPECT_LT(w.presents, final_polls(lines) / 2) << w.out;
}

// Lines stopped short of the end: the watcher waits on the last frame with
// its message (drawn on a copy: the game ends on the player's fingerprints
// all the same), and goes on once they come again.
TEST(LiveWatch, StoppedLinesAreWaitedForOnTheLastFrame) {
  const std::vector<std::string>& lines = live_lines();
  FakePlatform fake;
  fake.log_calls = false;
  PiecesSource source(lines, 8);
  int held_frames = 0;
  bool waiting_shown = false;
  source.on_frame = [&](PiecesSource& s) {
    if (s.released_ >= lines.size() / 2 && held_frames < 500) {
      s.held_ = true;
      ++held_frames;
      // Some frames on, the lines in hand are all played.
      if (held_frames > 450 && fake.surface.size() >= size_t{kScreenWidth} * kScreenHeight) {
        waiting_shown = screen_text::shows(fake.surface.data(), 9, 24, kWaitingForThePlayer);
      }
    } else {
      s.held_ = false;
    }
  };
  Watch w = watch(fake, source);
  EXPECT_TRUE(screen_text::font_draws(kWaitingForThePlayer));
  EXPECT_TRUE(waiting_shown);
  EXPECT_EQ(w.status, 0) << w.err;
  EXPECT_NE(w.out.find("the game ended on the player's fingerprints"), std::string::npos) << w.out;
}

TEST(LiveWatch, AGameThatEndsWithoutItsFinalLineOrWithADamagedOneFails) {
  const std::vector<std::string>& lines = live_lines();
  // Up to a flush line in the middle: the player left there.
  size_t flush = lines.size() / 2;
  while (lines[flush].rfind("flush ", 0) != 0) ++flush;
  std::vector<std::string> left(lines.begin(), lines.begin() + static_cast<long>(flush) + 1);
  std::string flushed = lines[flush].substr(6, lines[flush].find(' ', 6) - 6);
  std::vector<std::string> damaged = lines;
  damaged[flush + 1] = "999999 clock";
  std::vector<std::string> after_final = lines;
  after_final.push_back("flush 1");
  std::vector<std::string> not_a_game = {"zentharax-replay 2 version=" ZX_VERSION, "flush 0"};
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string end;
    std::string err;
  };
  const Case cases[] = {
      {"abandoned", left, "the player left the game",
       "zentharax: live game 7: the player left the game; watched to poll " + flushed +
           ", without the player's fingerprints\n"},
      {"damaged", damaged, "", "zentharax: live game 7:" + std::to_string(flush + 2) + ": expected: POLL clock"},
      {"after the final line", after_final, "",
       "zentharax: live game 7:" + std::to_string(lines.size() + 1) + ": a line after the final line\n"},
      {"not one game", not_a_game, "", "zentharax: live game 7:2: not the replay of one game, which a live game is\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.log_calls = false;
    PiecesSource source(c.lines, 40, c.end);
    Shown stopped{nullptr, "the player's game has stopped"};
    look_for(fake, stopped);
    Watch w = watch(fake, source);
    EXPECT_EQ(stopped.seen, c.end == "the player left the game");
    EXPECT_EQ(w.status, 1);
    EXPECT_EQ(w.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(w.out, "");
  }
}

TEST(LiveWatch, EscapeWhileWaitingLeavesTheWatch) {
  const std::vector<std::string>& lines = live_lines();
  FakePlatform fake;
  fake.log_calls = false;
  PiecesSource source(std::vector<std::string>(lines.begin(), lines.begin() + 40), 40, "");
  fake.press(300, key::kEscape);
  Watch w = watch(fake, source);
  EXPECT_EQ(w.status, 0) << w.err;
  EXPECT_NE(w.out.find("zentharax: live game 7: left at poll "), std::string::npos) << w.out;
}

// The pace: a second of polls kept in hand, none run while waiting for it,
// several a frame more than two seconds behind.
TEST(LivePace, PassesAFrame) {
  struct Step {
    int32_t played;
    int32_t complete;
    bool ended;
    int passes;
    bool waiting;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"a second is waited for first", {{0, 0, false, 0, true}, {0, 59, false, 0, true}, {0, 60, false, 1, false}}},
      {"then plays down to the newest poll",
       {{0, 60, false, 1, false},
        {59, 60, false, 1, false},
        {60, 60, false, 0, true},
        {60, 100, false, 0, true},
        {60, 120, false, 1, false}}},
      {"an end plays all there is", {{0, 10, true, 1, false}, {9, 10, true, 1, false}, {10, 10, true, 0, false}}},
      {"two seconds behind: one a frame", {{0, 120, false, 1, false}}},
      {"more: several", {{0, 121, false, 2, false}, {0, 300, false, 5, false}, {0, 660, true, 11, false}}},
      {"many: a bound", {{0, 100000, false, kLiveMostPassesAFrame, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LivePace pace;
    for (const Step& s : c.steps) {
      SCOPED_TRACE(std::to_string(s.played) + " of " + std::to_string(s.complete));
      EXPECT_EQ(pace.passes(s.played, s.complete, s.ended), s.passes);
      EXPECT_EQ(pace.waiting(), s.waiting);
    }
  }
}

}  // namespace
