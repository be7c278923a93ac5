// The daily challenge's world: the game the title begins starts from one
// state for one seed, whatever was pressed before it, and that state is the
// one made from a fresh start-up with the seed set just before the new game.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/daily_world.h"
#include "app/program.h"
#include "platform/fake_platform.h"
#include "platform/keys.h"
#include "replay/state_bytes.h"
#include "state/game_state.h"

namespace {

constexpr int kPassesInPlay = 120;

struct Player {
  FakePlatform& fake;
  int began_at = -1;  // the poll at which the game was seen in play
};

// Continue, then start, as a player goes; a little play; then Escape.
void next_keys(int poll, void* context) {
  auto& player = *static_cast<Player*>(context);
  int next = poll + 1;
  if (player.began_at < 0) {
    if (game.next_bonus_score != 0) {
      player.began_at = poll;
    } else if (next % 10 == 0) {
      player.fake.tap(next, next % 20 == 0 ? key::kSpace : key::kC);
    }
    return;
  }
  if (next == player.began_at + kPassesInPlay) player.fake.press(next, key::kEscape);
}

struct FirstGame {
  std::vector<uint8_t> start;
  std::string daily;
};

// The first game a run keeps, begun by the title; held_from, if given, is
// the poll from which A is held down, through the intro and the screens.
FirstGame first_game(std::optional<uint32_t> seed, std::optional<int> held_from = std::nullopt) {
  play_daily_world(seed);
  FakePlatform fake;
  fake.log_calls = false;
  fake.copy_to_surface = false;
  Player player{fake};
  fake.after_poll = next_keys;
  fake.after_poll_context = &player;
  if (held_from) fake.press(*held_from, key::kA);
  FirstGame first;
  RunExtras extras;
  extras.keep_game = [&first](FinishedGame&& done) {
    if (first.start.empty()) first = {state_bytes(*done.start), done.daily};
  };
  run_program(fake, extras);
  play_daily_world(std::nullopt);
  return first;
}

TEST(DailyWorld, TheTitlesGameBeginsFromTheSeedsOneState) {
  const FirstGame plain = first_game(77);
  ASSERT_FALSE(plain.start.empty());
  EXPECT_EQ(plain.daily, "77");
  EXPECT_EQ(plain.start, daily_start_state(77));
  struct Case {
    const char* what;
    std::optional<uint32_t> seed;
    std::optional<int> held_from;
    bool same;
  };
  for (const Case& c : std::vector<Case>{
           {"a key held from the intro on", 77, 2, true},
           {"a key held from the start screen on", 77, 35, true},
           {"another seed", 78, std::nullopt, false},
           {"no seed: the usual world", std::nullopt, std::nullopt, false},
       }) {
    FirstGame other = first_game(c.seed, c.held_from);
    ASSERT_FALSE(other.start.empty()) << c.what;
    EXPECT_EQ(other.start == plain.start, c.same) << c.what;
    EXPECT_EQ(other.daily, c.seed ? std::to_string(*c.seed) : "") << c.what;
  }
}

}  // namespace
