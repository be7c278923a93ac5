/*
 * Queues key events on the fake platform, polls, and checks the two arrays that poll_input()
 * fills: key_down tells whether a key is held now, while key_hit latches a press until it is
 * cleared.
 */
#include <gtest/gtest.h>

#include "input/poll.h"
#include "platform/keys.h"
#include "support/fresh_game.h"

using Keyboard = FreshGame;

TEST_F(Keyboard, PressAndReleaseInOnePollLatchesWithoutHolding) {
  fake.tap(0, key::kEnter);
  poll_input();
  EXPECT_EQ(game.key_hit[key::kEnter], 1);
  EXPECT_EQ(game.key_down[key::kEnter], 0);
}

TEST_F(Keyboard, HeldKeyLatchesOnceAndStaysDown) {
  fake.press(0, key::kA);
  poll_input();
  // The key is still held, so if the latch comes back in the next polls, they took holding for a
  // new press.
  game.key_hit[key::kA] = 0;  // acted on
  poll_input();
  poll_input();
  EXPECT_EQ(game.key_down[key::kA], 1);
  EXPECT_EQ(game.key_hit[key::kA], 0);
  fake.release(3, key::kA);
  poll_input();
  EXPECT_EQ(game.key_down[key::kA], 0);
}

TEST_F(Keyboard, RepeatedPressesLeaveTheLatchAtOne) {
  for (int i = 0; i < 5; ++i) fake.tap(0, key::kSpace);
  poll_input();
  EXPECT_EQ(game.key_hit[key::kSpace], 1);
}

TEST_F(Keyboard, EveryScancodeAndAnyNumberOfEventsIsSafe) {
  for (int round = 0; round < 40; ++round) {
    for (int sc = 0; sc < 256; ++sc) {
      fake.press(0, static_cast<uint8_t>(sc));
      // Odd rounds release what they press and even rounds do not. Round 39 is the last, so every
      // key ends up released.
      if (round % 2) fake.release(0, static_cast<uint8_t>(sc));
    }
  }
  fake.set_video_mode({320, 240, false, true});
  poll_input();
  for (int sc = 0; sc < 256; ++sc) {
    EXPECT_EQ(game.key_down[sc], 0) << sc;  // the last round released every key
  }
  // The display-mode latches were acted on and cleared; the others stay.
  EXPECT_EQ(game.key_hit[key::kF1], 0);
  EXPECT_EQ(game.key_hit[key::kF3], 0);
  EXPECT_EQ(game.key_hit[0], 1);
  EXPECT_EQ(game.key_hit[255], 1);
  // One poll must take in all 15360 events: 10240 presses and 5120 releases.
  EXPECT_EQ(fake.polls, 1);
}
