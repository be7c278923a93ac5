// The 60 Hz schedule every flip keeps (the platform base class), driven by
// the fake's clock: the work between flips is a clock advance, and each flip
// returns at the time the schedule says.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/fake_platform.h"

namespace {

constexpr uint64_t kPeriod = 16667;  // one 60 Hz display period, in microseconds

struct Case {
  const char* what;
  std::vector<uint64_t> work_us;     // clock advance before each flip
  std::vector<uint64_t> returns_at;  // clock when each flip returns
};

// Flips the fake once per entry of work_us and reads the clock after each.
std::vector<uint64_t> flip_times(const std::vector<uint64_t>& work_us, bool by_fill) {
  FakePlatform fake;
  fake.log_calls = false;
  fake.set_video_mode({320, 240, false, false});
  std::vector<uint8_t> frame(320 * 240, 0);
  std::vector<uint64_t> times;
  for (uint64_t work : work_us) {
    fake.advance_us(work);
    if (by_fill) {
      fake.fill(7);
    } else {
      fake.present(frame.data());
    }
    times.push_back(fake.now_us());
  }
  return times;
}

}  // namespace

TEST(DisplaySchedule, FlipsReturnOnTheTicksOfASteadySixtyHertzSchedule) {
  const Case cases[] = {
      {"no work: one period apart", {0, 0, 0}, {kPeriod, 2 * kPeriod, 3 * kPeriod}},
      {"work within a period does not move the ticks", {5000, 16000, 1}, {kPeriod, 2 * kPeriod, 3 * kPeriod}},
      // Late by 3333: returns at once, and the next flip is 3333 sooner, back on the schedule.
      {"late by less than a period: caught up on the next flip",
       {0, 20000, 0, 0},
       {kPeriod, kPeriod + 20000, 3 * kPeriod, 4 * kPeriod}},
      // Exactly one period late still counts as late, not as a stall: the
      // next flip is due at once.
      {"late by exactly a period: the next flip is due at once",
       {0, 2 * kPeriod, 0, 0},
       {kPeriod, 3 * kPeriod, 3 * kPeriod, 4 * kPeriod}},
      {"late by more than a period: the schedule starts afresh from the late flip",
       {0, 2 * kPeriod + 1, 0, 0},
       {kPeriod, 3 * kPeriod + 1, 4 * kPeriod + 1, 5 * kPeriod + 1}},
      {"a long stall starts afresh too", {0, 1000000, 0}, {kPeriod, kPeriod + 1000000, 2 * kPeriod + 1000000}},
      {"a late first flip starts the schedule where it is", {300000, 0}, {300000, 300000 + kPeriod}},
  };
  for (const Case& c : cases) {
    for (bool by_fill : {false, true}) {
      EXPECT_EQ(flip_times(c.work_us, by_fill), c.returns_at) << c.what << (by_fill ? " (fill)" : " (present)");
    }
  }
}
