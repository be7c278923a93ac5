// Each game of a run kept as its own replay: from the state it began with to
// its end, however it ended, and replayed to the same score and fingerprints.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/replay_runs.h"
#include "platform/fake_platform.h"
#include "platform/keys.h"
#include "replay/replay_file.h"
#include "replay/state_bytes.h"
#include "replay/state_hash.h"
#include "scores/game_recorder.h"
#include "sim/sound_start_log.h"
#include "state/game_state.h"
#include "support/losing_game.h"

namespace {

std::string temp_path(const std::string& name) {
  return testing::TempDir() + name + "_" + std::to_string(getpid()) + ".replay";
}

struct Session {
  std::vector<FinishedGame> games;
  std::vector<std::string> sounds;  // the run's sound starts, as SoundStartLog writes them
  int polls = 0;
  int lives_at_end = 0;
  int score_at_end = 0;
};

struct Script {
  const char* name;
  int escape_poll;
  std::vector<std::pair<int, uint8_t>> taps;  // more keys: poll, scancode
};

Session play(const Script& s) {
  FakePlatform fake;
  fake.log_calls = false;
  fly_into_the_enemies(fake, s.escape_poll);
  for (auto [poll, code] : s.taps) fake.tap(poll, code);
  fake.press(s.escape_poll, key::kEscape);
  Session session;
  SoundStartLog sounds(fake);
  EXPECT_EQ(run_program(sounds, {"", [&](const FinishedGame& done) { session.games.push_back(done); }}), 0);
  session.sounds = sounds.starts;
  session.polls = fake.polls;
  session.lives_at_end = game.lives;
  session.score_at_end = game.score;
  return session;
}

struct Watched {
  int status;
  std::string stderr_text;
  int score;
  std::vector<std::string> sounds;
};

Watched watch(const std::string& text, const std::string& name) {
  std::string path = temp_path(name);
  std::ofstream(path, std::ios::binary) << text;
  FakePlatform fake;
  fake.log_calls = false;
  SoundStartLog sounds(fake);
  testing::internal::CaptureStderr();
  int status = run_replayed(sounds, path, "zentharax");
  Watched w{status, testing::internal::GetCapturedStderr(), game.score, sounds.starts};
  std::remove(path.c_str());
  return w;
}

Replay parsed(const std::string& text) {
  Replay replay;
  auto error = parse_replay(text, replay);
  EXPECT_FALSE(error) << (error ? error->what : "");
  return replay;
}

}  // namespace

TEST(GameReplay, EveryWayAGameEndsReplaysToItsScore) {
  struct Case {
    Script script;
    size_t games;
    bool last_game_over;  // the last game lost its ships (else Escape ended it)
  };
  const Case cases[] = {
      {{"lost", 5000, {}}, 1, true},
      {{"escape in play", 700, {}}, 1, false},
      {{"F12 in play", 1400, {{700, key::kF12}}}, 2, false},
      {{"space after game over", 5600, {{5000, key::kSpace}}}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script.name);
    Session s = play(c.script);
    ASSERT_EQ(s.games.size(), c.games);
    EXPECT_EQ(s.games.back().score, s.score_at_end);
    EXPECT_EQ(s.lives_at_end <= 0, c.last_game_over);
    int polls_in_games = 0;
    for (size_t i = 0; i < s.games.size(); ++i) {
      SCOPED_TRACE("game " + std::to_string(i + 1));
      const FinishedGame& done = s.games[i];
      Replay replay = parsed(done.replay_text());
      EXPECT_TRUE(replay.header.of_one_game());
      EXPECT_EQ(replay.header.score, done.score);
      EXPECT_GE(done.wave, 1);
      polls_in_games += replay.polls;
      Watched w = watch(done.replay_text(), "zx_game");
      EXPECT_EQ(w.status, 0) << w.stderr_text;
      EXPECT_EQ(w.stderr_text, "");
      EXPECT_EQ(w.score, done.score);
    }
    // A replay is as long as its game: the intro and the screens before the
    // first game are in none of them.
    EXPECT_LE(polls_in_games, s.polls - kPlayPoll);
  }
}

// The starts among lines "poll P ..." with first <= P < end, their polls
// counted from first.
std::vector<std::string> starts_between(const std::vector<std::string>& lines, int first, int end) {
  std::vector<std::string> within;
  for (const std::string& line : lines) {
    int poll = std::stoi(line.substr(5));
    if (poll >= first && poll < end)
      within.push_back("poll " + std::to_string(poll - first) + line.substr(line.find(' ', 5)));
  }
  return within;
}

// A kept game sounds as it was played: the replay starts every voice and
// sample the run started in the game's passes, at the same polls, with the
// same levels, pitches and sweeps.
TEST(GameReplay, AKeptGameStartsTheSoundsOfTheRunThatKeptIt) {
  Session s = play({"F12 in play, then lost", 5600, {{700, key::kF12}}});
  ASSERT_EQ(s.games.size(), 2u);
  for (size_t i = 0; i < s.games.size(); ++i) {
    SCOPED_TRACE("game " + std::to_string(i + 1));
    const FinishedGame& done = s.games[i];
    int polls = parsed(done.replay_text()).polls;
    Watched w = watch(done.replay_text(), "zx_sounds");
    ASSERT_EQ(w.status, 0) << w.stderr_text;
    // The first game's new-game notes, started after the title screen
    // before its first pass, open its replay.
    std::vector<std::string> want = starts_between(s.sounds, done.first_poll, done.first_poll + polls);
    EXPECT_GT(want.size(), 50u);
    EXPECT_EQ(w.sounds, want);
    // Begun by F12 in a pass, the second game's notes come with that pass's poll.
    EXPECT_EQ(want[0],
              std::string(i == 0 ? "poll 0" : "poll 1") + " voice 1 level 28 frequency 15 duration 50 decay 0 slide 0");
    // Heard, not started at level 0 for want of the synthesizer's set-up.
    EXPECT_TRUE(std::any_of(w.sounds.begin(), w.sounds.end(), [](const std::string& line) {
      return line.find(" level 0 ") == std::string::npos && line.find(" voice ") != std::string::npos;
    }));
  }
}

TEST(GameReplay, TheLostGameScoresAndItsReplayIsShorterThanTheSession) {
  Session s = play({"lost, then a long wait", 8000, {}});
  ASSERT_EQ(s.games.size(), 1u);
  EXPECT_GT(s.games[0].score, 0);
  Replay replay = parsed(s.games[0].replay_text());
  // It ends in the pass that lost the last ship, not at Escape.
  EXPECT_LT(replay.polls, 8000 - kPlayPoll - 1000);
}

TEST(GameReplay, AReplayThatIsChangedFailsToReplay) {
  Session s = play({"escape in play", 900, {}});
  ASSERT_EQ(s.games.size(), 1u);
  const std::string& text = s.games[0].replay_text();
  struct Change {
    const char* name;
    std::string from, to;
    std::string says;
  };
  std::string score = std::to_string(s.games[0].score);
  const Change changes[] = {
      {"another score", "score=" + score + " ", "score=" + std::to_string(s.games[0].score + 50) + " ",
       "the replay ended with score " + score},
      // Z (down) where thrust was pressed: another flight, another end.
      {"another key", " 54 down\n", " 44 down\n", ": the replay "},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    std::string changed = text;
    size_t at = changed.find(c.from);
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, c.from.size(), c.to);
    Watched w = watch(changed, "zx_changed");
    EXPECT_EQ(w.status, 1);
    EXPECT_NE(w.stderr_text.find(c.says), std::string::npos) << w.stderr_text;
  }
}

// A kept game whose start state was made by hand: a state no game reaches is
// refused with the field it breaks, before anything is played or drawn.
TEST(GameReplay, AStartStateNoGameReachesIsRefusedByItsField) {
  Session s = play({"escape in play", 900, {}});
  ASSERT_EQ(s.games.size(), 1u);
  const std::string& text = s.games[0].replay_text();
  Replay replay = parsed(text);
  // The header and the start lines, then the game's input.
  size_t start_end = text.find('\n') + 1;
  while (text.compare(start_end, 6, "start ") == 0) start_end = text.find('\n', start_end) + 1;
  ASSERT_EQ(text.substr(0, start_end), game_replay_opening(replay.header.score, replay.start_state));
  struct Change {
    const char* name;
    void (*damage)(GameState&);
    const char* says;
  };
  const Change changes[] = {
      {"an award far above the screen",
       [](GameState& g) {
         g.award_active[0] = 1;
         g.award_x[0] = 100;
         g.award_sprite[0] = 29;
         g.award_y[0] = -1000;
       },
       "award_y[0] = -1000, outside 51 to 242"},
      {"the ground at row 10", [](GameState& g) { std::fill_n(g.terrain_height, kTerrainColumns, 10); },
       "terrain_height[0] = 10, outside 67 to 228"},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    auto start = std::make_unique<GameState>();
    ASSERT_TRUE(state_from_bytes(replay.start_state, *start));
    c.damage(*start);
    std::string changed = game_replay_opening(replay.header.score, state_bytes(*start)) + text.substr(start_end);
    Watched w = watch(changed, "zx_start");
    EXPECT_EQ(w.status, 1);
    EXPECT_NE(w.stderr_text.find(std::string("a start state no game reaches: ") + c.says), std::string::npos)
        << w.stderr_text;
  }
}
