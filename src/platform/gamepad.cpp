#include "platform/gamepad.h"

#include "platform/keys.h"

namespace {

// Buttons by SDL's game controller numbering (sdl12-compat gives every pad it
// knows this layout; classic SDL passes the pad's own numbers through).
struct ButtonKey {
  int button;
  uint8_t key;
};
constexpr ButtonKey kButtonKeys[] = {
    {0, key::kEnter},        // bottom face: fire
    {2, key::kSpace},        // left face: reverse, and start play
    {3, key::kTab},          // top face: smart bomb
    {4, key::kF12},          // back / select: new game
    {6, key::kP},            // start: pause
    {9, key::kH},            // left shoulder: hyperspace
    {10, key::kRightShift},  // right shoulder: thrust
    {11, key::kA},           // d-pad up: climb
    {12, key::kZ},           // d-pad down: descend
};

// Axes whose two halves press keys; 0 leaves a half unused.
struct AxisKeys {
  int axis;
  uint8_t negative;
  uint8_t positive;
};
constexpr AxisKeys kAxisKeys[] = {
    {1, key::kA, key::kZ},     // left stick, up is negative: climb / descend
    {5, 0, key::kRightShift},  // right trigger: thrust
};

// The first hat is the d-pad where a pad reports it as one.
constexpr int kDpadHat = 0;

}  // namespace

void GamepadKeys::map(const PadEvent& event, std::vector<KeyEvent>& out) {
  switch (event.kind) {
    case PadEvent::Kind::button:
      for (const ButtonKey& b : kButtonKeys) {
        if (b.button == event.index) set({event.pad, event.kind, event.index, 0}, b.key, event.value != 0, out);
      }
      break;
    case PadEvent::Kind::axis:
      map_axis(event, out);
      break;
    case PadEvent::Kind::hat:
      if (event.index != kDpadHat) break;
      set({event.pad, event.kind, event.index, pad_hat::kUp}, key::kA, (event.value & pad_hat::kUp) != 0, out);
      set({event.pad, event.kind, event.index, pad_hat::kDown}, key::kZ, (event.value & pad_hat::kDown) != 0, out);
      break;
  }
}

void GamepadKeys::map_axis(const PadEvent& event, std::vector<KeyEvent>& out) {
  for (const AxisKeys& a : kAxisKeys) {
    if (a.axis != event.index) continue;
    const Control negative{event.pad, event.kind, event.index, -1};
    const Control positive{event.pad, event.kind, event.index, 1};
    int side = held_.contains(negative) ? -1 : held_.contains(positive) ? 1 : 0;
    // A held half lets go only well inside the press line; from there (or
    // from rest) either half may press at once.
    if (side != 0 && side * event.value < kPadReleaseAt) side = 0;
    if (side == 0 && event.value >= kPadPressAt) side = 1;
    if (side == 0 && event.value <= -kPadPressAt) side = -1;
    // Releases first, so a flick across the middle reads as let go, then pressed.
    if (a.negative != 0 && side != -1) set(negative, a.negative, false, out);
    if (a.positive != 0 && side != 1) set(positive, a.positive, false, out);
    if (a.negative != 0 && side == -1) set(negative, a.negative, true, out);
    if (a.positive != 0 && side == 1) set(positive, a.positive, true, out);
  }
}

void GamepadKeys::set(const Control& control, uint8_t key, bool held, std::vector<KeyEvent>& out) {
  bool was_held = held_.contains(control);
  if (held == was_held) return;
  if (held) {
    held_.insert(control);
    if (holders_[key]++ == 0) out.push_back({key, true});
  } else {
    held_.erase(control);
    if (--holders_[key] == 0) out.push_back({key, false});
  }
}
