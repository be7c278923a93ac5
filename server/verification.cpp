/*
 * Decides whether a recorded game may count, with the cheap checks first and a full replay last.
 * verify_game parses the text, bounds its length and clock, then tests that the start state is one
 * a new game could have, and only then plays it. The start check and the replay both work in the
 * shared game state, so their order matters: score and wave are read from it after the replay has
 * matched.
 */
#include "verification.h"

#include <cstring>
#include <memory>
#include <vector>

#include "app/program.h"
#include "app/replay_runs.h"
#include "enemies/setup.h"
#include "platform/fake_platform.h"
#include "platform/keys.h"
#include "replay/replay_file.h"
#include "replay/state_bytes.h"
#include "state/game_state.h"

namespace {

Verdict rejected(std::string reason) {
  Verdict v;
  v.reason = std::move(reason);
  return v;
}

std::string clock_fault(const Replay& replay) {
  const ReplayEntry* last = nullptr;
  for (const ReplayEntry& e : replay.entries) {
    if (e.kind != ReplayKind::clock) continue;
    // The first clock entry has nothing to be compared with; later ones are each held against the
    // reading just before, so the slack applies to every pair anew.
    if (last) {
      int64_t ms = int64_t{e.value} - int64_t{last->value};
      int64_t passes = e.poll - last->poll;
      // For 60 passes this allows 1000 ms times 1.05 plus 50, about 1100 ms; a clock that lags is
      // accepted as long as it does not go back.
      double allowed = passes * (1000.0 / 60.0) * (1 + kClockTolerance) + kClockSlackMs;
      if (ms < 0 || ms > allowed) {
        return "the clock moved " + std::to_string(ms) + " ms in " + std::to_string(passes) + " passes between polls " +
               std::to_string(last->poll) + " and " + std::to_string(e.poll) + " (60 Hz play moves it " +
               std::to_string(static_cast<int64_t>(passes * 1000.0 / 60.0)) + " ms)";
      }
    }
    last = &e;
  }
  return "";
}

// The fields set once at start-up from the game's own data and never changed
// by play: a start state must hold them exactly as a fresh start does.
std::string fixed_field_fault(const GameState& start, const GameState& fresh) {
  struct Field {
    const char* name;
    size_t offset;
    size_t size;
  };
  static const Field kFixed[] = {
      {"sprite_sheet", offsetof(GameState, sprite_sheet), sizeof(GameState::sprite_sheet)},
      {"sprite_top_row", offsetof(GameState, sprite_top_row), sizeof(GameState::sprite_top_row)},
      {"sprite_bottom_row", offsetof(GameState, sprite_bottom_row), sizeof(GameState::sprite_bottom_row)},
      {"font_glyphs", offsetof(GameState, font_glyphs), sizeof(GameState::font_glyphs)},
      {"terrain_height", offsetof(GameState, terrain_height), sizeof(GameState::terrain_height)},
      {"terrain_line", offsetof(GameState, terrain_line), sizeof(GameState::terrain_line)},
      {"laser_gap", offsetof(GameState, laser_gap), sizeof(GameState::laser_gap)},
  };
  const auto* a = reinterpret_cast<const unsigned char*>(&start);
  const auto* b = reinterpret_cast<const unsigned char*>(&fresh);
  for (const Field& f : kFixed) {
    if (std::memcmp(a + f.offset, b + f.offset, f.size) != 0) {
      return std::string("its ") + f.name + " is not the one every game plays with";
    }
  }
  return "";
}

// The generator's step undone: 1103515245 is odd, so it has an inverse
// modulo 2^32 (Newton's iteration doubles the correct low bits each round).
constexpr uint32_t kMultiplierInverse = [] {
  uint32_t a = 1103515245u;
  uint32_t x = a;
  // x = a is already right in its low 3 bits, as an odd square is 1 modulo 8; the rounds take that
  // to 6, 12, 24 and then past 32.
  for (int i = 0; i < 5; ++i) x *= 2u - a * x;
  return x;
}();
static_assert(1103515245u * kMultiplierInverse == 1u);

uint32_t random_steps_back(uint32_t state, int steps) {
  // Forward is multiply then add, so backward subtracts first and then multiplies by the inverse,
  // all wrapping modulo 2^32.
  for (int i = 0; i < steps; ++i) state = (state - 12345u) * kMultiplierInverse;
  return state;
}

int random_steps_between(uint32_t from, uint32_t to, int most) {
  for (int n = 0; n <= most; ++n) {
    // Tested before stepping, so equal states count as 0 steps; -1 means that to was not met
    // within most steps.
    if (from == to) return n;
    from = from * 1103515245u + 12345u;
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

// Is start exactly what new_game() leaves from a state with the same fields
// but an earlier random state? new_game draws a number of random values that
// depends on what it places; the count found from one try is tried again
// until it holds.
bool is_what_a_new_game_leaves(const GameState& start, const std::vector<uint8_t>& start_bytes) {
  constexpr int kMostDraws = 20000;
  int steps = kMostDraws;
  for (int tries = 0; tries < 8; ++tries) {
    // If new_game draws 300 values on the first try, from 20000 steps back, the second try starts
    // 300 back and is compared only if it draws 300 again.
    uint32_t before = random_steps_back(start.random_state, steps);
    game = start;
    game.random_state = before;
    new_game();
    int drawn = random_steps_between(before, game.random_state, kMostDraws);
    if (drawn < 0) return false;
    // The count now agrees with itself, so before is a state that leads to the start's random
    // state; the serialized bytes decide the rest.
    if (drawn == steps) return game.random_state == start.random_state && state_bytes(game) == start_bytes;
    steps = drawn;
  }
  return false;
}

}  // namespace

Verdict verify_game(std::string_view replay_text) {
  Replay replay;
  if (auto error = parse_replay(replay_text, replay)) {
    return rejected("line " + std::to_string(error->line) + ": " + error->what);
  }
  if (!replay.header.of_one_game()) return rejected("not the replay of one kept game (its header has no start state)");
  if (replay.polls > kMaxVerifiedPasses) {
    return rejected("a game of " + std::to_string(replay.polls) + " passes; at most " +
                    std::to_string(kMaxVerifiedPasses) + " (10 hours) are verified");
  }
  if (std::string fault = clock_fault(replay); !fault.empty())
    return rejected("a clock that is not 60 Hz play: " + fault);

  FakePlatform fake;
  fake.log_calls = false;
  auto start = std::make_unique<GameState>();
  state_from_bytes(replay.start_state, *start);
  std::string fault;
  run_on_platform(fake, "", [&] {
    init_game();
    // init_game has just set up game as a fresh start; this comparison must come before
    // is_what_a_new_game_leaves, which overwrites game.
    fault = fixed_field_fault(*start, game);
    if (fault.empty() && !starts_a_new_game_in_its_first_pass(replay, *start) &&
        !is_what_a_new_game_leaves(*start, replay.start_state)) {
      fault = "it is not where a new game begins, and its first pass begins none";
    }
  });
  if (!fault.empty()) return rejected("a start state no new game has: " + fault);

  // A second platform, so nothing the start check did to the first reaches the replay.
  FakePlatform player;
  player.log_calls = false;
  player.copy_to_surface = false;  // the fingerprints are of the game's own frame
  ReplayOutcome outcome = play_replay(player, replay);
  if (outcome.status != 0) return rejected("the game stopped with status " + std::to_string(outcome.status));
  if (!outcome.mismatch.empty()) return rejected(outcome.mismatch);
  Verdict v;
  v.verified = true;
  v.score = game.score;
  v.wave = game.wave;
  v.passes = replay.polls;
  return v;
}
