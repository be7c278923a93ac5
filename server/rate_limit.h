// Submissions per client: a bucket of tokens per address, refilled at a
// steady rate; an empty bucket says how long until the next token.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  // per_minute tokens a minute, at most burst held; per_minute 0 lets all in.
  RateLimiter(double per_minute, double burst) : per_second_(per_minute / 60), burst_(burst) {}

  // Nothing if the client may submit now (a token is taken), else the
  // seconds to wait, at least 1.
  std::optional<int> wait_for(const std::string& client, Clock::time_point now = Clock::now());

 private:
  struct Bucket {
    double tokens;
    Clock::time_point at;
  };
  double per_second_;
  double burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};
