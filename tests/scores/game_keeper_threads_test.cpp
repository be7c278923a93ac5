// The keeper's thread: games handed over are kept there, in order, while the
// game thread goes on; the end of a run waits for them, up to a bound; the
// caption comes back once; a replay made there while the next game plays.
// Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "platform/fake_platform.h"
#include "replay/replay_file.h"
#include "scores/game_keeper.h"
#include "support/losing_game.h"

namespace {

using namespace std::chrono_literals;

FinishedGame game_of(int32_t score) {
  FinishedGame game;
  game.score = score;
  return game;
}

// A keep that waits until the test lets it go on.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened_cv;
  bool opened = false;
  void open() {
    {
      std::lock_guard lock(mutex);
      opened = true;
    }
    opened_cv.notify_all();
  }
  void pass() {
    std::unique_lock lock(mutex);
    opened_cv.wait(lock, [&] { return opened; });
  }
};

}  // namespace

TEST(KeeperThreads, GamesAreKeptOffTheGameThreadInOrder) {
  Gate gate;
  std::mutex kept_mutex;
  std::vector<std::string> kept;
  std::thread::id game_thread = std::this_thread::get_id();
  std::atomic<bool> on_game_thread{false};
  {
    GameKeeper keeper(
        [&](const FinishedGame& done, const std::string& date) {
          gate.pass();
          on_game_thread = on_game_thread || std::this_thread::get_id() == game_thread;
          std::lock_guard lock(kept_mutex);
          kept.push_back(std::to_string(done.score) + " " + date);
          return std::string("ZENTHARAX");
        },
        "ZENTHARAX");
    // Handed over while the first keep is held up: keep() never waits for it.
    for (int32_t score : {300, 100, 200}) keeper.keep(game_of(score), "2026-12-26T03:0" + std::to_string(score / 100));
    {
      std::lock_guard lock(kept_mutex);
      EXPECT_TRUE(kept.empty());
    }
    gate.open();
    EXPECT_TRUE(keeper.finish(10s));
    std::lock_guard lock(kept_mutex);
    EXPECT_EQ(kept, (std::vector<std::string>{"300 2026-12-26T03:03", "100 2026-12-26T03:01", "200 2026-12-26T03:02"}));
  }
  EXPECT_FALSE(on_game_thread);
}

TEST(KeeperThreads, TheEndOfARunWaitsForEveryGameHandedOver) {
  std::atomic<int> kept{0};
  GameKeeper keeper(
      [&](const FinishedGame&, const std::string&) {
        std::this_thread::sleep_for(20ms);
        ++kept;
        return std::string("ZENTHARAX");
      },
      "ZENTHARAX");
  for (int i = 0; i < 3; ++i) keeper.keep(game_of(10), "");
  EXPECT_TRUE(keeper.finish(10s));
  EXPECT_EQ(kept, 3);
}

TEST(KeeperThreads, TheDestructorWaitsTooWhenFinishWasNotCalled) {
  std::atomic<int> kept{0};
  {
    GameKeeper keeper(
        [&](const FinishedGame&, const std::string&) {
          std::this_thread::sleep_for(20ms);
          ++kept;
          return std::string("ZENTHARAX");
        },
        "ZENTHARAX");
    keeper.keep(game_of(10), "");
    keeper.keep(game_of(20), "");
  }
  EXPECT_EQ(kept, 2);
}

TEST(KeeperThreads, AHangingWriteIsGivenUpAfterTheBound) {
  auto gate = std::make_shared<Gate>();
  auto started = std::chrono::steady_clock::now();
  {
    GameKeeper keeper(
        [gate](const FinishedGame&, const std::string&) {
          gate->pass();
          return std::string("ZENTHARAX");
        },
        "ZENTHARAX");
    keeper.keep(game_of(10), "");
    EXPECT_FALSE(keeper.finish(100ms));
  }
  // Neither finish nor the destructor waited for the write.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  gate->open();  // the thread given up on ends on its own
}

TEST(KeeperThreads, ACaptionChangedByAKeepComesBackOnce) {
  Gate gate;
  GameKeeper keeper(
      [&](const FinishedGame& done, const std::string&) {
        gate.pass();
        return done.score > 0 ? "ZENTHARAX  best " + std::to_string(done.score) : std::string("ZENTHARAX");
      },
      "ZENTHARAX");
  keeper.keep(game_of(0), "");  // kept nowhere, the caption as it was
  keeper.keep(game_of(42), "");
  EXPECT_EQ(keeper.new_caption(), std::nullopt);
  gate.open();
  ASSERT_TRUE(keeper.finish(10s));
  EXPECT_EQ(keeper.new_caption(), std::optional<std::string>("ZENTHARAX  best 42"));
  EXPECT_EQ(keeper.new_caption(), std::nullopt);
}

// A finished game made into its replay on the keeper's thread (the start
// state packed against a fresh game's, made there from the data files) while
// the game thread plays the next game on: nothing the two share unguarded.
TEST(KeeperThreads, AReplayIsMadeOnTheKeepersThreadWhileTheNextGamePlays) {
  FakePlatform fake;
  fake.log_calls = false;
  fly_into_the_enemies(fake, 5600);
  fake.tap(5000, key::kSpace);
  fake.press(5600, key::kEscape);
  std::mutex made_mutex;
  std::vector<std::string> made;
  GameKeeper keeper(
      [&](const FinishedGame& done, const std::string&) {
        std::string text = done.replay_text();
        std::lock_guard lock(made_mutex);
        made.push_back(std::move(text));
        return std::string("ZENTHARAX");
      },
      "ZENTHARAX");
  EXPECT_EQ(run_program(fake, {"", [&](FinishedGame&& done) { keeper.keep(std::move(done), ""); }}), 0);
  ASSERT_TRUE(keeper.finish(10s));
  std::lock_guard lock(made_mutex);
  ASSERT_EQ(made.size(), 2u);
  for (const std::string& text : made) {
    Replay replay;
    auto error = parse_replay(text, replay);
    EXPECT_FALSE(error) << error->line << ": " << error->what;
    EXPECT_NE(text.substr(0, text.find('\n')).find(" delta="), std::string::npos);
  }
}
