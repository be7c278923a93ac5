#include "monkey.h"

#include "platform/keys.h"

namespace {

struct MonkeyKey {
  int scancode;
  uint32_t press_per_65536;    // chance of a press in a pass while up
  uint32_t release_per_65536;  // chance of a release in a pass while held
};

// Flying and firing keys are busy; the keys that change the whole game
// (new game, pause, display and speed modes) are rare, so that games last.
constexpr MonkeyKey kKeys[] = {
    {key::kA, 2000, 4000},      {key::kZ, 2000, 4000}, {key::kRightShift, 3000, 2000}, {key::kEnter, 8000, 30000},
    {key::kSpace, 1500, 30000}, {key::kH, 150, 30000}, {key::kTab, 150, 30000},        {key::kP, 8, 30000},
    {key::kC, 200, 30000},      {key::kF12, 4, 30000}, {key::kF1, 5, 30000},           {key::kF2, 5, 30000},
    {key::kF3, 5, 30000},       {key::kF5, 10, 30000}, {key::kF6, 10, 30000},          {key::kF7, 10, 30000},
};
constexpr MonkeyKey kEscapeKey{key::kEscape, 2, 30000};

}  // namespace

Monkey::Monkey(uint64_t seed, bool allow_escape) : state_(seed), allow_escape_(allow_escape) {}

uint32_t Monkey::next_random() {
  // splitmix64
  uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return static_cast<uint32_t>((z ^ (z >> 31)) & 0xffff);
}

void Monkey::next_pass(std::vector<KeyEvent>& events) {
  auto consider = [&](const MonkeyKey& k) {
    bool& held = held_[k.scancode];
    uint32_t chance = held ? k.release_per_65536 : k.press_per_65536;
    if (next_random() < chance) {
      held = !held;
      events.push_back({static_cast<uint8_t>(k.scancode), held});
    }
  };
  for (const MonkeyKey& k : kKeys) consider(k);
  if (allow_escape_) consider(kEscapeKey);
  // Resume a pause after a while, as a player would.
  if (pause_left_ > 0) {
    if (--pause_left_ == 0) {
      events.push_back({key::kP, true});
      events.push_back({key::kP, false});
    }
    return;
  }
  for (const KeyEvent& e : events) {
    if (e.scancode == key::kP && e.down) pause_left_ = 1 + static_cast<int>(next_random() % 600);
  }
}
