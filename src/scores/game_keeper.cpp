/*
 * Hands finished games from the game thread to a worker through a queue guarded by one mutex.
 * keep() queues a game and wakes the worker, which runs the Keep callback unlocked and leaves its
 * results as flags that games_written() and new_caption() read and clear. Without threads, keep()
 * does that work itself before returning.
 */
#include "scores/game_keeper.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/threads.h"

// What the two threads share; the keeper's thread holds it too, so that a
// thread given up on by finish() still has all it uses.
struct GameKeeper::Shared {
  Shared(Keep k, std::string c) : keep(std::move(k)), caption(std::move(c)) {}

  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return !games.empty() || stopping; });
      // The queue can be empty here only when stopping, so games still waiting at shutdown are
      // kept first.
      if (games.empty()) return;
      keep_first(lock);
    }
  }

  // Keeps the first game waiting, with the lock let go meanwhile.
  void keep_first(std::unique_lock<std::mutex>& lock) {
    auto [finished, date] = std::move(games.front());
    games.pop_front();
    // Set before the lock is let go: the queue may already be empty, and finish() must still see
    // this game as unkept.
    busy = true;
    lock.unlock();
    std::string after = keep(finished, date);
    lock.lock();
    busy = false;
    written = true;
    if (after != caption) {
      caption = after;
      caption_changed = true;
    }
    changed.notify_all();
  }

  Keep keep;
  std::string caption;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::pair<FinishedGame, std::string>> games;
  bool busy = false;
  bool stopping = false;
  bool caption_changed = false;
  bool written = false;  // a game kept since the last ask
  std::thread thread;
};

GameKeeper::GameKeeper(Keep keep, std::string caption)
    : shared_(std::make_shared<Shared>(std::move(keep), std::move(caption))) {
  if (kThreadsAvailable) shared_->thread = std::thread([shared = shared_] { shared->run(); });
}

GameKeeper::~GameKeeper() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->changed.notify_all();
  // After a detach in finish() the thread is no longer joinable, so nothing is waited for here.
  if (shared_->thread.joinable()) shared_->thread.join();
}

void GameKeeper::keep(FinishedGame finished, std::string date) {
  std::unique_lock lock(shared_->mutex);
  shared_->games.emplace_back(std::move(finished), std::move(date));
  if (!kThreadsAvailable) return shared_->keep_first(lock);
  lock.unlock();
  shared_->changed.notify_all();
}

bool GameKeeper::games_written() {
  std::lock_guard lock(shared_->mutex);
  return std::exchange(shared_->written, false);
}

std::optional<std::string> GameKeeper::new_caption() {
  std::lock_guard lock(shared_->mutex);
  if (!shared_->caption_changed) return std::nullopt;
  shared_->caption_changed = false;
  return shared_->caption;
}

bool GameKeeper::finish(std::chrono::milliseconds bound) {
  std::unique_lock lock(shared_->mutex);
  // The wait releases the mutex so the worker can take it, and the condition is checked again
  // after each kept game's notify_all.
  bool done = shared_->changed.wait_for(lock, bound, [&] { return shared_->games.empty() && !shared_->busy; });
  if (!done && shared_->thread.joinable()) shared_->thread.detach();
  return done;
}
