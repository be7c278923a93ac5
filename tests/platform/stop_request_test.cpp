// Stops asked for from outside, each case in a child process of its own (the
// handlers and the flag are the process's): one signal asks for a stop and
// the program goes on to its shutdown; a second at once (a closed terminal's
// two SIGHUPs) changes nothing; a third ends the process by that signal. And
// the platform hands out Escape held once a stop is asked for.
#include "platform/stop_request.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <csignal>

#include "platform/fake_platform.h"
#include "platform/keys.h"

namespace {

// Raises signal_number count times, then tells by its exit code whether a
// stop was asked for: 0 if so, 3 if not.
[[noreturn]] void raise_and_tell(int signal_number, int count) {
  catch_stop_signals();
  for (int i = 0; i < count; ++i) std::raise(signal_number);
  _exit(stop_requested ? 0 : 3);
}

}  // namespace

TEST(StopRequestDeathTest, OneOrTwoSignalsAskForTheShutdownAThirdEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    EXPECT_EXIT(raise_and_tell(signal_number, 1), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(raise_and_tell(signal_number, 2), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(raise_and_tell(signal_number, 3), testing::KilledBySignal(signal_number), "");
  }
}

TEST(StopRequest, EscapeIsHeldAtTheEndOfEveryPollOnceAStopIsAsked) {
  FakePlatform fake;
  fake.press(0, key::kP);
  std::atomic<bool> stop{false};
  StoppablePlatform stoppable(fake, stop);
  KeyEvent event{};
  ASSERT_TRUE(stoppable.poll_event(event));
  EXPECT_EQ(event.scancode, key::kP);
  EXPECT_FALSE(stoppable.poll_event(event));  // no stop yet: the poll ends
  stop = true;
  for (int poll = 1; poll <= 2; ++poll) {
    SCOPED_TRACE(poll);
    ASSERT_TRUE(stoppable.poll_event(event));
    EXPECT_EQ(event.scancode, key::kEscape);
    EXPECT_TRUE(event.down);
    EXPECT_FALSE(stoppable.poll_event(event));
  }
}
