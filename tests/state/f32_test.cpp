#include "state/f32.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "state/game_state.h"

namespace {

TEST(F32, StoringRoundsToTheNearestFloatOnce) {
  struct Case {
    double number;
    float stored;
  };
  const Case cases[] = {
      {1.0 / 3.0, 0x1.555556p-2f},
      {0.1, 0x1.99999ap-4f},
      {256.0 + 0x1p-24, 256.0f},            // below half a step: down
      {1.0 + 0x1p-24, 1.0f},                // a tie: to the even float
      {1.0 + 3 * 0x1p-24, 0x1.000004p+0f},  // a tie: to the even float, up
  };
  for (const Case& c : cases) {
    f32 x = c.number;
    EXPECT_EQ(x.value, c.stored) << c.number;
  }
}

TEST(F32, ExpressionsAreEvaluatedInDouble) {
  f32 x = 249.0 + 0x1p-16;
  // In float, x + 7 would be 256 exactly; in double it keeps the 2^-16.
  EXPECT_EQ(x + 7, 256.0 + 0x1p-16);
  EXPECT_EQ(static_cast<int32_t>(263 - (x + 7)), 6);
  EXPECT_LT(x + 7, 256.0 + 0x1p-15);
  EXPECT_GT(x + 7, 256.0);
  // The product of two floats is exact in double.
  f32 a = 1.0f + 0x1p-23f;
  EXPECT_EQ(a * a, 1.0 + 0x1p-22 + 0x1p-46);
}

TEST(F32, StepsRoundOnceEach) {
  f32 y = 1;
  y += 0x1p-30;
  EXPECT_EQ(y.value, 1.0f) << "too small to change the stored float";
  y -= 0.1;
  EXPECT_EQ(y.value, 0x1.ccccccp-1f);
  // Two steps in one expression round once: storing the difference first
  // would give 0x1.eac290p+7.
  f32 x = 250.2f;
  f32 vx = -0.62f;
  f32 scroll = 4.2f;
  x = x + (vx - scroll);
  EXPECT_EQ(x.value, 0x1.eac28ep+7f);
}

TEST(F32, AClearedRecordIsAllZero) {
  ObjectSlot o{};
  o.x = 5;
  o = ObjectSlot{};
  EXPECT_EQ(o.x.value, 0.0f);
  EXPECT_EQ(o.vy.value, 0.0f);
}

}  // namespace
