// The game's random stream: the same numbers on every platform, and a step
// the verifier can take back.
#include <gtest/gtest.h>

#include "state/random.h"

TEST(Random, DrawsTheReferenceSequenceAndItsStepsUndo) {
  uint32_t state = 1;
  for (int expected : {16838, 5758, 10113, 17515, 31051}) EXPECT_EQ(random_int_from(state), expected);
  for (uint32_t s : {0u, 1u, 12345u, 0x80000000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(previous_random_state(next_random_state(s)), s) << s;
    EXPECT_EQ(next_random_state(previous_random_state(s)), s) << s;
  }
}
