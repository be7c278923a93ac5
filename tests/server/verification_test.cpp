// The verifier against games a changed copy of the game would keep: each is
// played again here from its changed start state, with the kept game's keys,
// and recorded with fingerprints of its own, so only the verifier's rules
// stand between it and the board.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/program.h"
#include "enemies/setup.h"
#include "platform/fake_platform.h"
#include "platform/keys.h"
#include "replay/input_tap.h"
#include "replay/replay_file.h"
#include "replay/sound_start_print.h"
#include "replay/state_bytes.h"
#include "replay/state_hash.h"
#include "scores/game_recorder.h"
#include "server_test_support.h"
#include "sound/synth.h"
#include "state/game_state.h"
#include "state/state_fields.h"
#include "verification.h"

namespace {

// Every input the game reads and every sound it starts, and the clock every
// second of play, as a kept game's recorder keeps them.
class Recorder : public InputTap {
 public:
  Recorder(Platform& inner, int32_t clock_every) : InputTap(inner), clock_every_(clock_every) {}
  std::string lines;
  SoundStartPrint starts;
  void read_clock() { lines += replay_flush_line(polls(), inner().ticks()); }

 private:
  void read(const ReplayEntry& entry) override { lines += replay_line(entry); }
  void sound_started(const SoundStart& start) override { starts.add(polls(), start); }
  void poll_ended() override {
    if (polls() % clock_every_ == 0) read_clock();
  }
  int32_t clock_every_;
};

struct Play {
  int32_t passes = 0;             // at most this many
  bool stop_at_game_over = true;  // as the game's recorder ends a game
  // Each pass this long, if longer than a 60 Hz display's period (the
  // display's wait then never holds it back).
  uint64_t pass_us = 0;
  int32_t clock_every = GameRecorder::kClockReadingPolls;
  // A pause from that poll, for that many, each of which also takes paused_us.
  int32_t pause_at = -1;
  int32_t pause_polls = 0;
  uint64_t paused_us = 0;
};

// The kept game's keys played from start, recorded as a kept game.
std::string played_from(const Replay& kept, const GameState& start, Play run) {
  FakePlatform fake;
  fake.log_calls = false;
  fake.copy_to_surface = false;
  for (const ReplayEntry& e : kept.entries) {
    if (e.kind == ReplayKind::key_down) fake.press(e.poll, e.code);
    if (e.kind == ReplayKind::key_up) fake.release(e.poll, e.code);
  }
  if (run.pause_at >= 0) {
    fake.tap(run.pause_at, key::kP);
    fake.tap(run.pause_at + run.pause_polls, key::kP);
  }
  struct Slowed {
    FakePlatform* fake;
    const Play* run;
  } slowed{&fake, &run};
  fake.after_poll = [](int, void* context) {
    auto* slow = static_cast<Slowed*>(context);
    slow->fake->advance_us(slow->run->pass_us + (game.paused ? slow->run->paused_us : 0));
  };
  fake.after_poll_context = &slowed;
  Recorder recorder(fake, run.clock_every);
  std::string text;
  run_on_platform(recorder, "", [&] {
    game = start;
    set_up_synth();
    for (const SoundStart& s : kept.opening) replay_sound_start(s);
    recorder.read_clock();
    bool in_play = false;
    while (recorder.polls() < run.passes) {
      run_pass();
      if (!game_over()) in_play = true;
      if (run.stop_at_game_over && in_play && game_over()) break;
    }
    recorder.read_clock();
    text = game_replay_opening(game.score, state_bytes(start), kept.opening) + recorder.lines +
           replay_final_line(recorder.polls(), {hash_game_state(), hash_frame(), recorder.starts.value()});
  });
  return text;
}

Replay parsed(const std::string& text) {
  Replay r;
  if (auto error = parse_replay(text, r))
    throw std::runtime_error("line " + std::to_string(error->line) + ": " + error->what);
  return r;
}

std::unique_ptr<GameState> start_of(const Replay& r) {
  auto start = std::make_unique<GameState>();
  state_from_bytes(r.start_state, *start);
  return start;
}

// The fingerprints a run ended on: its last line.
std::string final_line(const std::string& text) {
  size_t last = text.rfind('\n', text.size() - 2);
  return text.substr(last + 1);
}

// A small change of one value: a flag turned, a count or colour moved by
// one, a position by a pixel; an array in its middle element.
struct Nudge {
  void operator()(int32_t& v) const { v ^= 1; }
  void operator()(uint32_t& v) const { v ^= 1; }
  void operator()(uint8_t& v) const { v ^= 1; }
  void operator()(char& v) const { v = static_cast<char>(v ^ 1); }
  void operator()(f32& v) const { v = v + 1; }
  template <typename T, size_t N>
  void operator()(T (&values)[N]) const {
    (*this)(values[N / 2]);
  }
};

// The fields walked: every field once, and an object's fields in a
// colonist's slot and in an abductor's.
constexpr int kSlotsWalked[] = {kFirstColonist, kFirstAbductor + 2};

struct Change {
  size_t visit;  // the index of the field's visit in the list
  StateField field;
  int slot;  // an object's, else -1
};

std::vector<Change> changes_walked() {
  std::vector<Change> changes;
  size_t index = 0;
  auto state = std::make_unique<GameState>();
  for_each_described_field(*state, [&](auto& field, const StateField& info) {
    auto offset = reinterpret_cast<const unsigned char*>(&field) -
                  reinterpret_cast<const unsigned char*>(&state->object_table[0]);
    bool in_objects = offset >= 0 && offset < static_cast<std::ptrdiff_t>(sizeof state->object_table);
    int slot = in_objects ? static_cast<int>(offset / static_cast<std::ptrdiff_t>(sizeof(ObjectSlot))) : -1;
    if (!in_objects || std::find(std::begin(kSlotsWalked), std::end(kSlotsWalked), slot) != std::end(kSlotsWalked)) {
      changes.push_back({index, info, slot});
    }
    ++index;
  });
  return changes;
}

std::unique_ptr<GameState> changed(const GameState& start, const Change& change) {
  auto state = std::make_unique<GameState>(start);
  size_t index = 0;
  for_each_described_field(*state, [&](auto& field, const StateField&) {
    if (index++ == change.visit) Nudge{}(field);
  });
  return state;
}

std::string label(const Change& c) {
  return std::string(c.field.name) + (c.slot >= 0 ? " in slot " + std::to_string(c.slot) : "");
}

// A start state changed in any one field, and the game played again from it
// with the same keys: the verifier refuses it for its start state, or the
// first pass leaves the same state (the change was rewritten before it
// counted), or the field is one a game inherits by design. A field set by
// start-up is refused by its name; one inherited is accepted, as new games
// leave it alone.
TEST(Verification, AStartStateChangedInAnyFieldIsRefusedOrPlaysTheSameGame) {
  const std::vector<Change> changes = changes_walked();
  struct Begun {
    const char* how;
    const KeptGame& kept;
  } begun[] = {{"after the title", game_begun_after_the_title()}, {"by a key after a game over", game_begun_in_play()}};
  constexpr int32_t kPassesPlayed = 120;
  for (const Begun& b : begun) {
    Replay kept = parsed(b.kept.replay);
    std::unique_ptr<GameState> genuine = start_of(kept);
    std::string first_pass = final_line(played_from(kept, *genuine, {1}));
    Verdict honest = verify_game(played_from(kept, *genuine, {kPassesPlayed}));
    ASSERT_TRUE(honest.verified) << b.how << ": " << honest.reason;
    for (const Change& c : changes) {
      std::unique_ptr<GameState> start = changed(*genuine, c);
      ASSERT_NE(state_bytes(*start), state_bytes(*genuine)) << label(c) << " was not changed";
      if (final_line(played_from(kept, *start, {1})) == first_pass) {
        EXPECT_NE(c.field.start, StartValue::fixed) << b.how << ": " << label(c) << " changed leaves no trace";
        continue;
      }
      Verdict v = verify_game(played_from(kept, *start, {kPassesPlayed}));
      switch (c.field.start) {
        case StartValue::fixed:
          EXPECT_FALSE(v.verified) << b.how << ": " << label(c);
          EXPECT_NE(v.reason.find(std::string("its ") + c.field.name + " "), std::string::npos)
              << b.how << ": " << label(c) << ": " << v.reason;
          break;
        case StartValue::new_game:
          EXPECT_FALSE(v.verified) << b.how << ": " << label(c) << " plays another game";
          EXPECT_NE(v.reason.find("a start state"), std::string::npos) << b.how << ": " << label(c) << ": " << v.reason;
          break;
        case StartValue::inherited:
          break;
      }
    }
  }
}

// A copy of the game whose first harrier never comes: its kept games are
// refused, for the rule of play they carry in.
TEST(Verification, AStartStateWithAnotherRuleOfPlayIsRefusedNamingIt) {
  for (const KeptGame* kept : {&game_begun_after_the_title(), &game_begun_in_play()}) {
    Replay r = parsed(kept->replay);
    std::unique_ptr<GameState> start = start_of(r);
    ASSERT_EQ(start->harrier_interval, 2150);
    start->harrier_interval = 1 << 30;
    Verdict v = verify_game(played_from(r, *start, {r.polls}));
    EXPECT_FALSE(v.verified);
    EXPECT_NE(v.reason.find("harrier_interval"), std::string::npos) << v.reason;
  }
}

// Play time is the re-run's, from the new game to the pass that loses its
// last ship, else to the recording's end; idle passes after the game over,
// added to the recording, are refused, not counted.
TEST(Verification, PlayTimeRunsFromTheNewGameToItsEnd) {
  Replay r = parsed(game_begun_in_play().replay);
  std::unique_ptr<GameState> start = start_of(r);
  constexpr int32_t kIdle = 60 * 60;  // a minute
  struct Case {
    const char* what;
    Play run;
    std::optional<int32_t> passes;  // none: refused
  } cases[] = {
      {"the kept game", {r.polls}, r.polls},
      {"cut before its end", {r.polls / 2}, r.polls / 2},
      {"padded with idle passes", {r.polls + kIdle, false}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string text = played_from(r, *start, c.run);
    ASSERT_EQ(parsed(text).polls, c.run.passes) << c.what;
    Verdict v = verify_game(text);
    EXPECT_EQ(v.verified, c.passes.has_value()) << c.what << ": " << v.reason;
    if (c.passes) {
      EXPECT_EQ(v.passes, *c.passes) << c.what;
    }
  }
}

// The clock's rule holds between any two readings: a game played three
// times slow, or half as slow again with the clock read every other pass
// (each step within the slack, the whole far outside it), is refused, each
// recorded with its own fingerprints; a long pause is no fault, as nothing
// moves in it.
TEST(Verification, AGamePlayedSlowIsRefusedForItsClock) {
  Replay r = parsed(game_begun_after_the_title().replay);
  std::unique_ptr<GameState> start = start_of(r);
  struct Case {
    const char* what;
    Play run;
    bool verified;
  } cases[] = {
      {"at 60 Hz", {r.polls}, true},
      {"at 20 Hz", {r.polls, true, 50000}, false},
      {"at 40 Hz, read every other pass", {r.polls, true, 25000, 2}, false},
      {"at 60 Hz, read every other pass", {r.polls, true, 0, 2}, true},
      {"at 60 Hz with a pause of a minute", {r.polls, true, 0, 2, 600, 100, 600000}, true},
  };
  for (const Case& c : cases) {
    Verdict v = verify_game(played_from(r, *start, c.run));
    EXPECT_EQ(v.verified, c.verified) << c.what << ": " << v.reason;
    if (!c.verified) {
      EXPECT_NE(v.reason.find("a clock that is not 60 Hz play"), std::string::npos) << c.what;
    }
  }
}

}  // namespace
