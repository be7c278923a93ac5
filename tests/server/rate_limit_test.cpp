#include "rate_limit.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Six a minute, ten at once: the bucket empties after ten, then gives one
// every ten seconds; each address has its own.
TEST(RateLimit, TakesABurstThenOneATokenPeriodPerAddress) {
  RateLimiter limiter(6, 10);
  RateLimiter::Clock::time_point t0{};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(limiter.wait_for("a", t0), std::nullopt) << i;
  EXPECT_EQ(limiter.wait_for("a", t0), 10);
  EXPECT_EQ(limiter.wait_for("b", t0), std::nullopt) << "another address";
  EXPECT_EQ(limiter.wait_for("a", t0 + 4s), 6);
  EXPECT_EQ(limiter.wait_for("a", t0 + 10s), std::nullopt);
  EXPECT_EQ(limiter.wait_for("a", t0 + 10s), 10);
  EXPECT_EQ(limiter.wait_for("a", t0 + 19500ms), 1) << "never less than a second";
  // A long rest fills the bucket to ten, no more.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(limiter.wait_for("a", t0 + 1h), std::nullopt) << i;
  EXPECT_EQ(limiter.wait_for("a", t0 + 1h), 10);
}

TEST(RateLimit, NoneWhenTheRateIsZero) {
  RateLimiter limiter(0, 10);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(limiter.wait_for("a"), std::nullopt);
}

}  // namespace
