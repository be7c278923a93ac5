// The keeper's thread: games handed over are kept there, in order, while the
// game thread goes on; the end of a run waits for them, up to a bound; the
// caption comes back once. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scores/game_keeper.h"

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
