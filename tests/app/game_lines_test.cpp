// The lines of the game in play, handed out as they are written: put
// together they are the game's kept replay, and read as they come (with the
// flush lines a live game adds between them) they never say more than is
// known.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/daily_world.h"
#include "app/program.h"
#include "platform/fake_platform.h"
#include "platform/keys.h"
#include "replay/replay_file.h"
#include "replay/start_reference.h"
#include "scores/game_recorder.h"
#include "sim/bot.h"

namespace {

struct BotRun {
  FakePlatform* fake;
  Bot bot;
  int escape_poll;
  std::vector<int> f12_polls;
};

// The bot's keys for the next pass, as the simulator hands them out, F12
// where asked, Escape held at the end.
void bot_keys(int poll, void* context) {
  auto& run = *static_cast<BotRun*>(context);
  int next = poll + 1;
  if (next >= run.escape_poll) {
    run.fake->press(next, key::kEscape);
    return;
  }
  std::vector<KeyEvent> events;
  run.bot.next_pass(events);
  for (const KeyEvent& e : events) {
    if (e.down) {
      run.fake->press(next, e.scancode);
    } else {
      run.fake->release(next, e.scancode);
    }
  }
  for (int at : run.f12_polls) {
    if (at == next) run.fake->tap(next, key::kF12);
  }
}

struct Played {
  std::vector<FinishedGame> games;
  std::vector<GameLines> pieces;
};

Played play(int passes, const std::vector<int>& f12_polls, std::optional<uint32_t> daily_seed) {
  play_daily_world(daily_seed);
  FakePlatform fake;
  fake.log_calls = false;
  fake.copy_to_surface = false;
  BotRun run{&fake, {}, passes, f12_polls};
  fake.after_poll = bot_keys;
  fake.after_poll_context = &run;
  bot_keys(-1, &run);
  Played played;
  RunExtras extras;
  extras.keep_game = [&](FinishedGame&& done) { played.games.push_back(std::move(done)); };
  extras.game_lines = [&](GameLines&& piece) { played.pieces.push_back(std::move(piece)); };
  EXPECT_EQ(run_program(fake, extras), 0);
  play_daily_world(std::nullopt);
  return played;
}

// The header's score=0 made the game's score.
std::string with_score(std::string text, int32_t score) {
  size_t at = text.find(" score=0 ");
  EXPECT_LT(at, text.find('\n'));
  if (at != std::string::npos) text.replace(at, 9, " score=" + std::to_string(score) + " ");
  return text;
}

}  // namespace

TEST(GameLines, AGamesLinesAsTheyComeAreItsKeptReplay) {
  struct Case {
    const char* what;
    int passes;
    std::vector<int> f12_polls;
    std::optional<uint32_t> daily_seed;
    size_t games;  // at least
  };
  // The bot loses its last ship within about 7500 passes and begins the
  // next game with Space.
  const Case cases[] = {
      {"from the title, then Space after game over", 12000, {}, std::nullopt, 2},
      {"F12 in play, twice", 2500, {900, 1700}, std::nullopt, 3},
      {"the daily challenge", 1500, {}, 4242, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Played p = play(c.passes, c.f12_polls, c.daily_seed);
    ASSERT_GE(p.games.size(), c.games);
    size_t piece = 0;
    for (const FinishedGame& done : p.games) {
      SCOPED_TRACE("a game of score " + std::to_string(done.score));
      ASSERT_LT(piece, p.pieces.size());
      ASSERT_TRUE(p.pieces[piece].begins);
      EXPECT_EQ(p.pieces[piece].daily, done.daily);
      std::string whole;
      // As a live game sends them: a flush line of the polls complete after
      // each piece, which the reader holds to what came before it.
      std::string sent;
      Replay read;
      ReplayReader reader(read);
      int32_t polls = 0;
      for (;; ++piece) {
        ASSERT_LT(piece, p.pieces.size());
        const GameLines& lines = p.pieces[piece];
        EXPECT_EQ(lines.begins, whole.empty());
        EXPECT_GE(lines.polls, polls);
        polls = lines.polls;
        whole += lines.text;
        sent += lines.text;
        if (lines.ends) break;
        if (!lines.begins) sent += replay_flush_line(lines.polls);
      }
      const GameLines& last = p.pieces[piece++];
      EXPECT_EQ(last.score, done.score);
      EXPECT_EQ(last.polls, done.polls);
      EXPECT_EQ(with_score(whole, done.score), done.replay_text());
      std::string_view rest = sent;
      for (size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
        auto error = reader.read_line(rest.substr(0, end));
        ASSERT_FALSE(error) << error->line << ": " << error->what;
        rest.remove_prefix(end + 1);
      }
      ASSERT_FALSE(reader.finish(false));
      EXPECT_TRUE(read.complete);
      // Written back, as the score server keeps a game, the added flush
      // lines are gone.
      read.header.score = done.score;
      StartReference reference;
      ASSERT_FALSE(make_start_reference(reference));
      EXPECT_EQ(written_game_replay(read, &reference), done.replay_text());
    }
    EXPECT_EQ(piece, p.pieces.size());
  }
}
