// What every server on a PostgreSQL database hears: LISTEN on a connection
// of its own, read on a thread of its own. A lost connection is opened
// again after a pause that doubles up to a bound, and each time it is
// (the first time too) the hearer is told with channel "" that anything
// may have been missed.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "storage.h"

class PostgresListener {
 public:
  PostgresListener(std::string url, std::vector<std::string> channels, Storage::Heard heard);
  PostgresListener(const PostgresListener&) = delete;
  PostgresListener& operator=(const PostgresListener&) = delete;
  // Stops the thread at once, whatever it waits for.
  ~PostgresListener();
  // Listening now: from the moment its LISTENs hold until the connection is
  // found lost.
  bool connected() const { return connected_; }

 private:
  void run();
  // Hears on one connection until it is lost or the listener stops; whether
  // it was ever connected.
  bool listen_once();
  // Waits ms, or less if the listener stops; false once it does.
  bool pause(int ms);

  std::string url_;
  std::vector<std::string> channels_;
  Storage::Heard heard_;
  int stop_pipe_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> connected_{false};
  std::thread thread_;
};
