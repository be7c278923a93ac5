// Each game of a run kept as its own replay: from the state it began with to
// its end, however it ended, and replayed to the same score and fingerprints.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/program.h"
#include "app/replay_runs.h"
#include "platform/fake_platform.h"
#include "platform/keys.h"
#include "replay/replay_file.h"
#include "replay/start_reference.h"
#include "replay/state_bytes.h"
#include "replay/state_hash.h"
#include "scores/game_recorder.h"
#include "sim/sound_start_log.h"
#include "sound/synth.h"
#include "state/game_state.h"
#include "support/losing_game.h"

namespace {

std::string temp_path(const std::string& name) {
  return testing::TempDir() + name + "_" + std::to_string(getpid()) + ".replay";
}

// One buffer the audio callback filled, and the polls ended before it.
struct Heard {
  int poll;
  std::vector<uint8_t> samples;
};

struct Hearing {
  const FakePlatform* fake;
  std::vector<Heard> buffers;
};

void hear(const uint8_t* samples, int count, void* context) {
  auto& hearing = *static_cast<Hearing*>(context);
  hearing.buffers.push_back({hearing.fake->polls, std::vector<uint8_t>(samples, samples + count)});
}

// Voices age only while the clock drives the callback; then what it played
// is heard.
void drive_audio(FakePlatform& fake, Hearing& hearing) {
  fake.drive_audio = true;
  hearing.fake = &fake;
  fake.after_audio = hear;
  fake.after_audio_context = &hearing;
}

struct Session {
  std::vector<FinishedGame> games;
  std::vector<std::string> sounds;  // the run's sound starts, as SoundStartLog writes them
  std::vector<Heard> heard;         // with driven audio
  int polls = 0;
  int lives_at_end = 0;
  int score_at_end = 0;
};

struct Script {
  const char* name;
  int escape_poll;
  std::vector<std::pair<int, uint8_t>> taps;  // more keys: poll, scancode
  int fire_until = 0;                         // 0: fire until Escape
  bool driven_audio = false;
  int hand_over_poll = 0;  // the game in play handed over in that poll's pass (the page going away)
};

Session play(const Script& s) {
  FakePlatform fake;
  fake.log_calls = false;
  Hearing hearing{};
  if (s.driven_audio) drive_audio(fake, hearing);
  fly_into_the_enemies(fake, s.fire_until > 0 ? s.fire_until : s.escape_poll);
  for (auto [poll, code] : s.taps) fake.tap(poll, code);
  fake.press(s.escape_poll, key::kEscape);
  int hand_over_poll = s.hand_over_poll;
  if (hand_over_poll > 0) {
    fake.after_poll = [](int poll, void* at) {
      if (poll == *static_cast<int*>(at)) {
        EXPECT_TRUE(hand_over_game_so_far());
      }
    };
    fake.after_poll_context = &hand_over_poll;
  }
  Session session;
  SoundStartLog sounds(fake);
  EXPECT_EQ(run_program(sounds, {"", [&](const FinishedGame& done) { session.games.push_back(done); }}), 0);
  session.sounds = sounds.starts;
  session.heard = std::move(hearing.buffers);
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
  std::vector<Heard> heard;  // with driven audio
  int polls;                 // the polls the replay made
};

Watched watch(const std::string& text, const std::string& name, bool driven_audio = false) {
  std::string path = temp_path(name);
  std::ofstream(path, std::ios::binary) << text;
  FakePlatform fake;
  fake.log_calls = false;
  Hearing hearing{};
  if (driven_audio) drive_audio(fake, hearing);
  SoundStartLog sounds(fake);
  testing::internal::CaptureStderr();
  int status = run_replayed(sounds, path, "zentharax");
  Watched w{status,    testing::internal::GetCapturedStderr(), game.score, sounds.starts, std::move(hearing.buffers),
            fake.polls};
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
      // Handed over as it stood, then kept whole as it ends.
      {{"handed over in play", 1400, {}, 0, false, 700}, 2, false},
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
      // The clock as the recorder read it, from the game's first poll to its
      // last, never more than a second of play apart.
      ASSERT_FALSE(replay.flush_clock.empty());
      EXPECT_EQ(replay.flush_clock.front().polls, 0);
      EXPECT_EQ(replay.flush_clock.back().polls, replay.polls);
      for (size_t r = 1; r < replay.flush_clock.size(); ++r) {
        EXPECT_LE(replay.flush_clock[r].polls - replay.flush_clock[r - 1].polls, GameRecorder::kClockReadingPolls);
        EXPECT_GE(replay.flush_clock[r].ms, replay.flush_clock[r - 1].ms);
      }
      Watched w = watch(done.replay_text(), "zx_game");
      EXPECT_EQ(w.status, 0) << w.stderr_text;
      EXPECT_EQ(w.stderr_text, "");
      EXPECT_EQ(w.score, done.score);
    }
    if (c.script.hand_over_poll > 0) {
      // The game handed over is the start of the one kept as it ended.
      EXPECT_EQ(state_bytes(*s.games[0].start), state_bytes(*s.games[1].start));
      EXPECT_LT(s.games[0].polls, s.games[1].polls);
      EXPECT_TRUE(std::equal(s.games[0].entries.begin(), s.games[0].entries.end(), s.games[1].entries.begin(),
                             [](const ReplayEntry& a, const ReplayEntry& b) {
                               return a.poll == b.poll && a.kind == b.kind && a.code == b.code && a.value == b.value;
                             }));
      continue;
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

// With no callback run voices never age: what the starts up to the end of
// poll `end` left sounding is the last start of each voice still heard (a
// level and a duration above 0), then the sample's, as poll 0's starts.
std::vector<std::string> left_sounding(const std::vector<std::string>& lines, int end) {
  std::string last[kVoiceSlots + 1];  // the voices, then the sample player
  for (const std::string& line : lines) {
    std::istringstream words(line);
    std::string poll_word, kind, at;
    int poll = 0;
    words >> poll_word >> poll >> kind;
    if (poll > end) break;
    std::string what = line.substr(line.find(kind));
    int voice = 0;
    int level = 0;
    float duration = 0;
    std::string name;
    if (kind == "sample") {
      int pos = 0;
      int length = 0;
      words >> at >> pos >> name >> length;
      last[kVoiceSlots] = length > 0 ? what : "";
    } else if (words >> voice >> name >> level >> name >> name >> name >> duration) {
      last[voice] = level > 0 && duration > 0 ? what : "";
    }
  }
  std::vector<std::string> sounding;
  for (const std::string& what : last) {
    if (!what.empty()) sounding.push_back("poll 0 " + what);
  }
  return sounding;
}

// A kept game sounds as it was played: the replay starts every voice and
// sample the run started in the game's passes, at the same polls, with the
// same levels, pitches and sweeps, and begins with what was sounding then.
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
    // before its first pass, open its replay. The second game, begun by F12
    // in a pass, opens with the first game's voices that still sound (no
    // callback runs here, so its explosion and its notes never end) and its
    // own notes come with that pass's poll.
    std::vector<std::string> want = i == 0 ? std::vector<std::string>{} : left_sounding(s.sounds, done.first_poll);
    EXPECT_EQ(want.size(), i == 0 ? 0u : 3u) << testing::PrintToString(want);
    std::vector<std::string> played = starts_between(s.sounds, done.first_poll, done.first_poll + polls);
    // Starts the pass before made are among what was sounding.
    if (i == 1) std::erase_if(played, [](const std::string& line) { return line.starts_with("poll 0 "); });
    EXPECT_GT(played.size(), 50u);
    EXPECT_EQ(played[0],
              std::string(i == 0 ? "poll 0" : "poll 1") + " voice 1 level 28 frequency 15 duration 50 decay 0 slide 0");
    want.insert(want.end(), played.begin(), played.end());
    EXPECT_EQ(w.sounds, want);
    // Heard, not started at level 0 for want of the synthesizer's set-up.
    EXPECT_TRUE(std::any_of(w.sounds.begin(), w.sounds.end(), [](const std::string& line) {
      return line.find(" level 0 ") == std::string::npos && line.find(" voice ") != std::string::npos;
    }));
  }
}

// Buffers from polls first to end that carry the noise voice: more values
// than the square voices and a sample can make together.
int noisy_buffers(const std::vector<Heard>& heard, int first, int end) {
  return static_cast<int>(std::count_if(heard.begin(), heard.end(), [&](const Heard& h) {
    return h.poll >= first && h.poll < end && std::set<uint8_t>(h.samples.begin(), h.samples.end()).size() > 8;
  }));
}

// Begun with F12 while the last ship's explosion still roars, a game's
// replay goes on with that noise as the run had it: the voice as far as it
// had aged, heard in as many buffers.
TEST(GameReplay, AGameBegunInAPassGoesOnOverWhatTheLastOneLeftSounding) {
  const std::string explosion = " voice 0 level 80 frequency 100 duration 150 decay 8 slide -20";
  Session lost = play({"lost", 3000, {}, 0, true});
  auto exploded = std::find_if(lost.sounds.begin(), lost.sounds.end(),
                               [&](const std::string& line) { return line.find(explosion) != std::string::npos; });
  ASSERT_NE(exploded, lost.sounds.end());
  int explosion_poll = std::stoi(exploded->substr(5));
  // Half a second later, with no shot fired since (a shot would take the
  // noise voice): F12.
  int f12 = explosion_poll + 30;
  Session s = play({"F12 over the explosion", f12 + 120, {{f12, key::kF12}}, explosion_poll, true});
  ASSERT_EQ(s.games.size(), 2u);
  ASSERT_EQ(std::count(s.sounds.begin(), s.sounds.end(), *exploded), 1);
  const FinishedGame& second = s.games[1];
  Replay replay = parsed(second.replay_text());
  ASSERT_FALSE(replay.opening.empty());
  const SoundStart& noise = replay.opening[0];
  EXPECT_EQ(noise.voice, 0);
  // Each buffer takes 1.024 from the duration; 30 polls of a 60 Hz display
  // are 10.8 buffers.
  int buffers = static_cast<int>(std::lround((150.0 - noise.duration) / 1.024));
  EXPECT_NEAR(noise.duration, 150.0 - 1.024 * buffers, 1e-3);
  EXPECT_TRUE(buffers == 10 || buffers == 11) << buffers;
  // A decay of 8 a sample wraps 10000 first after 1251 samples, then every
  // 1250: the level as far as it had fallen.
  EXPECT_EQ(noise.level, 80 - (1024 * buffers - 1) / 1250);
  EXPECT_EQ(noise.decay, 8.0f);
  EXPECT_EQ(noise.slide, -20.0f);
  EXPECT_LT(noise.frequency, 100.0f);

  Watched w = watch(second.replay_text(), "zx_carried", true);
  ASSERT_EQ(w.status, 0) << w.stderr_text;
  // The noise values are random, so the samples differ; where the noise is
  // heard does not.
  int run_noisy = noisy_buffers(s.heard, second.first_poll, second.first_poll + 60);
  EXPECT_GE(run_noisy, 20);
  EXPECT_NEAR(noisy_buffers(w.heard, 0, 60), run_noisy, 1);
}

// A later game begins where the last one ended (its debris, its particles, its
// frame): packed against a fresh game's state it still fits a few kilobytes,
// and it reads back to exactly the state it began with.
TEST(GameReplay, ALaterGameIsPackedAgainstAFreshGamesState) {
  Session s = play({"space after game over", 5600, {{5000, key::kSpace}}});
  ASSERT_EQ(s.games.size(), 2u);
  const FinishedGame& later = s.games[1];
  ASSERT_TRUE(game_over(*later.start));
  std::string text = later.replay_text();
  StartReference reference;
  ASSERT_FALSE(make_start_reference(reference));
  char delta[40];
  std::snprintf(delta, sizeof delta, " delta=%016" PRIx64 "\n", reference.print);
  EXPECT_NE(text.substr(0, text.find('\n') + 1).find(delta), std::string::npos) << text.substr(0, 120);
  size_t start_chars = 0;
  for (size_t at = text.find("\nstart "); at != std::string::npos; at = text.find("\nstart ", at + 1)) {
    start_chars += text.find('\n', at + 1) - at;
  }
  // The kept game's start state: at most 6 KB in the file.
  EXPECT_LE(start_chars, 6144u);
  Replay replay = parsed(text);
  EXPECT_EQ(replay.start_state, state_bytes(*later.start));
  Watched w = watch(text, "zx_later");
  EXPECT_EQ(w.status, 0) << w.stderr_text;
  EXPECT_EQ(w.score, later.score);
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

// A replay ends as soon as it leaves its recording, however many polls its
// final line claims: a game over before them, a reading the run never took.
// A count no recording holds is refused with its line before anything plays.
TEST(GameReplay, AReplayEndsAsSoonAsItLeavesItsRecording) {
  Session lost = play({"lost, then a long wait", 8000, {}});
  Session left = play({"escape in play", 900, {}});
  ASSERT_EQ(lost.games.size(), 1u);
  ASSERT_EQ(left.games.size(), 1u);
  const int32_t lost_polls = lost.games[0].polls;
  auto with_final = [](const std::string& text, const std::string& count) {
    size_t at = text.rfind("\nfinal ") + 7;
    return text.substr(0, at) + count + text.substr(text.find(' ', at));
  };
  const std::string left_text = left.games[0].replay_text();
  // The line end before the first entry: the first line that begins with a
  // poll number.
  size_t first_entry = left_text.find('\n');
  while (first_entry != std::string::npos && !std::isdigit(static_cast<unsigned char>(left_text[first_entry + 1]))) {
    first_entry = left_text.find('\n', first_entry + 1);
  }
  ASSERT_NE(first_entry, std::string::npos);
  const std::string final_line = std::to_string(std::count(left_text.begin(), left_text.end(), '\n'));
  struct Case {
    const char* name;
    std::string text;
    int most_polls;  // the replay stops within them
    std::string says;
  };
  const Case cases[] = {
      {"a lost game with 100000 polls more",
       with_final(lost.games[0].replay_text(), std::to_string(lost_polls + 100000)), lost_polls + 1,
       "the replay left its recording: the game is over after " + std::to_string(lost_polls) +
           " polls; the recording goes on to " + std::to_string(lost_polls + 100000)},
      {"a clock reading at poll 1 the run never takes",
       left_text.substr(0, first_entry + 1) + "1 clock 5\n" + left_text.substr(first_entry + 1), 3,
       "a clock reading was read after 1 polls, but this run went on to poll 2 without it"},
      {"the largest final count", with_final(left_text, "2147483647"), 0,
       ":" + final_line + ": a run of 2147483647 polls; a recording holds at most 2160000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Watched w = watch(c.text, "zx_departing");
    EXPECT_EQ(w.status, 1);
    EXPECT_LE(w.polls, c.most_polls);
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
  StartReference reference;
  ASSERT_FALSE(make_start_reference(reference));
  ASSERT_EQ(text.substr(0, start_end), game_replay_opening(replay.header.score, replay.start_state, {}, &reference));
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
  // Packed whole or as its difference from a fresh game's: the state made
  // again is checked the same.
  const StartReference* const packings[] = {nullptr, &reference};
  for (const StartReference* against : packings) {
    for (const Change& c : changes) {
      SCOPED_TRACE(std::string(c.name) + (against ? ", packed against a fresh game" : ", packed whole"));
      auto start = std::make_unique<GameState>();
      ASSERT_TRUE(state_from_bytes(replay.start_state, *start));
      c.damage(*start);
      std::string changed =
          game_replay_opening(replay.header.score, state_bytes(*start), {}, against) + text.substr(start_end);
      Watched w = watch(changed, "zx_start");
      EXPECT_EQ(w.status, 1);
      EXPECT_NE(w.stderr_text.find(std::string("a start state no game reaches: ") + c.says), std::string::npos)
          << w.stderr_text;
    }
  }
}
