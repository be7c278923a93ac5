// What a storage only this process writes hears of its own writes: said on
// the writer's thread once its transaction is committed, heard in order on
// a thread of its own, so the one who hears may call the storage again.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "storage.h"

class HeardInProcess {
 public:
  HeardInProcess() = default;
  HeardInProcess(const HeardInProcess&) = delete;
  HeardInProcess& operator=(const HeardInProcess&) = delete;
  ~HeardInProcess();

  // Starts the thread that hears; once.
  void listen(Storage::Heard heard);
  // Nothing is heard of what is said before listen().
  void say(const std::string& channel, const std::string& payload);

 private:
  void run();

  // Past this many waiting, those are dropped and heard as one "" (read
  // afresh): a hearer that falls behind costs no more memory.
  static constexpr size_t kMostWaiting = 4096;

  Storage::Heard heard_;
  std::mutex mutex_;
  std::condition_variable said_;
  std::deque<std::pair<std::string, std::string>> waiting_;
  bool stopping_ = false;
  std::thread thread_;
};
