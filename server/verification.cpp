#include "verification.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "app/program.h"
#include "app/replay_runs.h"
#include "enemies/setup.h"
#include "platform/fake_platform.h"
#include "platform/keys.h"
#include "replay/replay_file.h"
#include "replay/state_bytes.h"
#include "state/game_state.h"
#include "state/random.h"
#include "state/state_fields.h"

namespace {

Verdict rejected(std::string reason) {
  Verdict v;
  v.reason = std::move(reason);
  return v;
}

struct ClockReading {
  int32_t poll;  // the polls ended before it
  int64_t ms;
};

// The game's own readings and the recorder's, in the order they were read:
// a recorder's at the end of a poll, before the game's reads after it.
std::vector<ClockReading> clock_readings(const Replay& replay) {
  std::vector<ClockReading> readings;
  auto flush = replay.flush_clock.begin();
  for (const ReplayEntry& e : replay.entries) {
    for (; flush != replay.flush_clock.end() && flush->polls <= e.poll; ++flush)
      readings.push_back({flush->polls, flush->ms});
    if (e.kind == ReplayKind::clock) readings.push_back({e.poll, e.value});
  }
  for (; flush != replay.flush_clock.end(); ++flush) readings.push_back({flush->polls, flush->ms});
  return readings;
}

// Between any two readings the clock moves at most as 60 Hz play moves it,
// with the tolerance, unless the game was paused between them (nothing
// moves in a pause, however long). paused_through[p] counts the poll ends
// up to p that saw the game paused.
std::string clock_fault(const Replay& replay, const std::vector<int32_t>& paused_through) {
  std::vector<ClockReading> readings = clock_readings(replay);
  int32_t last_poll = 0;
  for (const ClockReading& r : readings) {
    if (r.poll - last_poll > kMostPollsUnread) break;
    last_poll = r.poll;
  }
  if (replay.polls - last_poll > kMostPollsUnread) {
    return "no clock reading between polls " + std::to_string(last_poll) + " and " +
           std::to_string(std::min(replay.polls, last_poll + kMostPollsUnread + 1)) +
           " (a kept game holds one every second of play)";
  }
  constexpr double kMsPerPass = (1000.0 / 60.0) * (1 + kClockTolerance);
  auto paused = [&](int32_t poll) {
    return paused_through[std::min(static_cast<size_t>(poll), paused_through.size() - 1)];
  };
  // Ahead of play by the most: the reading since the last pause whose clock
  // is furthest behind its passes.
  const ClockReading* behind = nullptr;
  const ClockReading* last = nullptr;
  for (const ClockReading& r : readings) {
    if (last && r.ms < last->ms) {
      return "the clock moved " + std::to_string(r.ms - last->ms) + " ms between polls " + std::to_string(last->poll) +
             " and " + std::to_string(r.poll);
    }
    if (last && paused(r.poll) != paused(last->poll)) behind = nullptr;
    auto lead = [&](const ClockReading& c) { return static_cast<double>(c.ms) - c.poll * kMsPerPass; };
    if (behind && lead(r) - lead(*behind) > kClockSlackMs) {
      int64_t ms = r.ms - behind->ms;
      int32_t passes = r.poll - behind->poll;
      return "the clock moved " + std::to_string(ms) + " ms in " + std::to_string(passes) + " passes between polls " +
             std::to_string(behind->poll) + " and " + std::to_string(r.poll) + " (60 Hz play moves it " +
             std::to_string(static_cast<int64_t>(passes * 1000.0 / 60.0)) + " ms)";
    }
    if (!behind || lead(r) < lead(*behind)) behind = &r;
    last = &r;
  }
  return "";
}

// A start state holds what every start-up makes in the fields play never
// changes (the data files, the terrain, the rules' fixed figures).
std::string fixed_field_fault(const GameState& start, const GameState& fresh) {
  if (auto field = first_field_apart(start, fresh, StartValue::fixed)) {
    return std::string("its ") + field->name + " is not the one every game plays with";
  }
  return "";
}

int random_steps_between(uint32_t from, uint32_t to, int most) {
  for (int n = 0; n <= most; ++n) {
    if (from == to) return n;
    from = next_random_state(from);
  }
  return -1;
}

bool starts_a_new_game_in_its_first_pass(const Replay& replay, const GameState& start) {
  for (const ReplayEntry& e : replay.entries) {
    // Relies on entries being in poll order: the first later one ends the search.
    if (e.poll > 0) break;
    if (e.kind != ReplayKind::key_down) continue;
    if (e.code == key::kF12 || (e.code == key::kSpace && game_over(start))) return true;
  }
  return false;
}

// Why start is not exactly what new_game() leaves from a state with the same
// fields but an earlier random state; empty if it is. new_game draws a
// number of random values that depends on what it places; the count found
// from one try is tried again until it holds.
std::string new_game_fault(const GameState& start) {
  constexpr int kMostDraws = 20000;
  int steps = kMostDraws;
  for (int tries = 0; tries < 8; ++tries) {
    uint32_t before = start.random_state;
    for (int i = 0; i < steps; ++i) before = previous_random_state(before);
    game = start;
    game.random_state = before;
    new_game();
    int drawn = random_steps_between(before, game.random_state, kMostDraws);
    if (drawn < 0) break;
    if (drawn != steps) {
      steps = drawn;
      continue;
    }
    for (StartValue kind : {StartValue::new_game, StartValue::inherited, StartValue::fixed}) {
      if (auto field = first_field_apart(start, game, kind)) {
        return std::string("its ") + field->name + " is not what a new game leaves";
      }
    }
    return "";
  }
  return "its random state is not one a new game leaves";
}

}  // namespace

Verdict verify_game(std::string_view replay_text, const StartReferenceSource& reference) {
  Replay replay;
  if (auto error = parse_replay(replay_text, replay, reference)) {
    return rejected("line " + std::to_string(error->line) + ": " + error->what);
  }
  if (!replay.header.of_one_game()) return rejected("not the replay of one kept game (its header has no start state)");
  if (replay.polls > kMaxVerifiedPasses) {
    return rejected("a game of " + std::to_string(replay.polls) + " passes; at most " +
                    std::to_string(kMaxVerifiedPasses) + " (10 hours) are verified");
  }

  FakePlatform fake;
  fake.log_calls = false;
  auto start = std::make_unique<GameState>();
  state_from_bytes(replay.start_state, *start);
  std::string fault;
  run_on_platform(fake, "", [&] {
    init_game();
    fault = fixed_field_fault(*start, game);
    if (fault.empty() && !starts_a_new_game_in_its_first_pass(replay, *start)) {
      if (std::string why = new_game_fault(*start); !why.empty()) {
        fault = "it is not where a new game begins (" + why + "), and its first pass begins none";
      }
    }
  });
  if (!fault.empty()) return rejected("a start state no new game has: " + fault);

  FakePlatform player;
  player.log_calls = false;
  player.copy_to_surface = false;  // the fingerprints are of the game's own frame
  std::vector<int32_t> paused_through{0};
  player.after_poll = [](int, void* context) {
    auto& counts = *static_cast<std::vector<int32_t>*>(context);
    counts.push_back(counts.back() + (game.paused ? 1 : 0));
  };
  player.after_poll_context = &paused_through;
  ReplayOutcome outcome = play_replay(player, replay);
  if (outcome.status != 0) return rejected("the game stopped with status " + std::to_string(outcome.status));
  if (!outcome.mismatch.empty()) return rejected(outcome.mismatch);
  if (std::string fault = clock_fault(replay, paused_through); !fault.empty()) {
    return rejected("a clock that is not 60 Hz play: " + fault);
  }
  Verdict v;
  v.verified = true;
  v.score = game.score;
  v.wave = game.wave;
  // Play to the game's end: a re-run whose game is over before the
  // recording's last poll has left it, and is refused above.
  v.passes = replay.polls;
  return v;
}
