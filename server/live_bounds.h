// How much a live game may send and how many may watch: the settings, and
// the rate each game's lines are held to.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

// A game played writes about 300 bytes and 20 lines a second (the bot's
// games measured 240 to 310 bytes, 18 to 22 lines, with the start state's
// 8 kB at the start): ten times that is refused, past an allowance of
// burst_seconds at that rate, which takes a client sending again all it
// kept through a minute without the network.
struct LiveBounds {
  double lines_per_second = 250;
  double bytes_per_second = 3000;
  double burst_seconds = 20;
  int64_t games_per_address = 8;     // live games in play from one address
  int64_t watchers = 10000;          // streams open on this server
  int64_t idle_ms = 60000;           // a game that keeps nothing this long is abandoned
  int64_t memory_bytes = 256 << 20;  // the watched games' lines this server holds
};

// Each game's lines and bytes: a bucket of each, refilled at the bounds'
// rates. A request takes what it sends (the bucket may go below zero, so a
// request larger than the allowance passes once the bucket is full, and the
// game then waits until it is paid back).
class LiveRates {
 public:
  using Clock = std::chrono::steady_clock;
  explicit LiveRates(const LiveBounds& bounds) : bounds_(bounds) {}

  // Nothing if the game may send these now (they are taken), else the
  // seconds to wait, at least 1.
  std::optional<int> wait_for(int64_t game, int64_t lines, int64_t bytes, Clock::time_point now = Clock::now());
  // What wait_for took for a request that kept nothing (a wrong key, a gap,
  // an ended game): it costs the game nothing, so that anyone who knows a
  // game's id cannot spend its allowance.
  void give_back(int64_t game, int64_t lines, int64_t bytes);
  // Drops the games whose buckets are full again: they are as new.
  void forget_idle(Clock::time_point now = Clock::now());

 private:
  struct Buckets {
    double lines;
    double bytes;
    Clock::time_point at;
  };
  void refill(Buckets& b, Clock::time_point now) const;

  LiveBounds bounds_;
  std::mutex mutex_;
  std::unordered_map<int64_t, Buckets> games_;
};
