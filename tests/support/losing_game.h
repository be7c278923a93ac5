// A key script for the fake platform that plays one game to its end fast:
// through the start screen (C) and the title (Space), then thrust held and
// fire tapped, so the ship flies into the enemies, scores, and loses its
// ships within a few thousand passes.
#pragma once

#include "platform/fake_platform.h"
#include "platform/keys.h"

constexpr int kPlayPoll = 38;  // the intro's 31 polls, the start screen, the title

inline void fly_into_the_enemies(FakePlatform& fake, int until) {
  fake.tap(33, key::kC);
  fake.tap(kPlayPoll, key::kSpace);
  fake.press(kPlayPoll + 6, key::kRightShift);
  for (int p = kPlayPoll + 10; p < until; p += 6) fake.tap(p, key::kEnter);
}
