/*
 * Passes messages from the threads that call say() to one callback, through a queue guarded by
 * mutex_ that a single thread empties in order.
 */
#include "heard_in_process.h"

HeardInProcess::~HeardInProcess() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  said_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void HeardInProcess::listen(Storage::Heard heard) {
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) return;
  heard_ = std::move(heard);
  thread_ = std::thread([this] { run(); });
}

void HeardInProcess::say(const std::string& channel, const std::string& payload) {
  {
    std::lock_guard lock(mutex_);
    if (!heard_) return;
    if (waiting_.size() >= kMostWaiting) {
      waiting_.clear();
      waiting_.emplace_back("", "");
    }
    waiting_.emplace_back(channel, payload);
  }
  said_.notify_one();
}

void HeardInProcess::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    said_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    // Checked before the queue, so messages still waiting at destruction are never heard.
    if (stopping_) return;
    std::pair<std::string, std::string> next = std::move(waiting_.front());
    waiting_.pop_front();
    // Unlocked during the callback, so it may itself call say() without deadlock.
    lock.unlock();
    heard_(next.first, next.second);
    lock.lock();
  }
}
