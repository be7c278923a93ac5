#include "platform/gamepad.h"

#include "platform/keys.h"

namespace {

constexpr PadButtonKey kSdlButtons[] = {
    {0, key::kEnter, false},        // bottom face: fire
    {1, key::kC, false},            // right face: continue in a window, on the start screen
    {2, key::kSpace, false},        // left face: reverse, and start play
    {3, key::kTab, false},          // top face: smart bomb
    {4, key::kF12, false},          // back / select: new game
    {6, key::kP, false},            // start: pause
    {9, key::kH, false},            // left shoulder: hyperspace
    {10, key::kRightShift, false},  // right shoulder: thrust
    {11, key::kA, false},           // d-pad up: climb
    {12, key::kZ, false},           // d-pad down: descend
};
constexpr PadAxisKeys kSdlAxes[] = {
    {1, key::kA, key::kZ},     // left stick, up is negative: climb / descend
    {5, 0, key::kRightShift},  // right trigger: thrust
};

// The standard mapping has the d-pad as buttons and the triggers as buttons
// with a travel.
constexpr PadButtonKey kStandardButtons[] = {
    {0, key::kEnter, false},       // bottom face: fire
    {1, key::kC, false},           // right face: continue in a window, on the start screen
    {2, key::kSpace, false},       // left face: reverse, and start play
    {3, key::kTab, false},         // top face: smart bomb
    {4, key::kH, false},           // left shoulder: hyperspace
    {5, key::kRightShift, false},  // right shoulder: thrust
    {7, key::kRightShift, true},   // right trigger: thrust
    {8, key::kF12, false},         // back / select: new game
    {9, key::kP, false},           // start: pause
    {12, key::kA, false},          // d-pad up: climb
    {13, key::kZ, false},          // d-pad down: descend
};
constexpr PadAxisKeys kStandardAxes[] = {
    {1, key::kA, key::kZ},  // left stick, up is negative: climb / descend
};

}  // namespace

const PadLayout kSdlControllerLayout{kSdlButtons, kSdlAxes, true};
const PadLayout kStandardLayout{kStandardButtons, kStandardAxes, false};

bool GamepadKeys::reads_travel(int button) const {
  for (const PadButtonKey& b : layout_.buttons) {
    if (b.button == button && b.by_travel) return true;
  }
  return false;
}

void GamepadKeys::map(const PadEvent& event, std::vector<KeyEvent>& out) {
  switch (event.kind) {
    case PadEvent::Kind::button:
      map_button(event, out);
      break;
    case PadEvent::Kind::axis:
      map_axis(event, out);
      break;
    case PadEvent::Kind::hat:
      // The first hat is the d-pad where a pad reports it as one.
      if (!layout_.dpad_hat || event.index != 0) break;
      set({event.pad, event.kind, event.index, pad_hat::kUp}, key::kA, (event.value & pad_hat::kUp) != 0, out);
      set({event.pad, event.kind, event.index, pad_hat::kDown}, key::kZ, (event.value & pad_hat::kDown) != 0, out);
      break;
  }
}

void GamepadKeys::map_button(const PadEvent& event, std::vector<KeyEvent>& out) {
  for (const PadButtonKey& b : layout_.buttons) {
    if (b.button != event.index) continue;
    if (b.by_travel) {
      map_travel(event, 0, b.key, out);
    } else {
      set({event.pad, event.kind, event.index, 0}, b.key, event.value != 0, out);
    }
  }
}

void GamepadKeys::map_axis(const PadEvent& event, std::vector<KeyEvent>& out) {
  for (const PadAxisKeys& a : layout_.axes) {
    if (a.axis == event.index) map_travel(event, a.negative, a.positive, out);
  }
}

void GamepadKeys::map_travel(const PadEvent& event, uint8_t negative_key, uint8_t positive_key,
                             std::vector<KeyEvent>& out) {
  const Control negative{event.pad, event.kind, event.index, -1};
  const Control positive{event.pad, event.kind, event.index, 1};
  int side = held_.contains(negative) ? -1 : held_.contains(positive) ? 1 : 0;
  // A held half lets go only well inside the press line; from there (or
  // from rest) either half may press at once.
  if (side != 0 && side * event.value < kPadReleaseAt) side = 0;
  if (side == 0 && event.value >= kPadPressAt) side = 1;
  if (side == 0 && event.value <= -kPadPressAt) side = -1;
  // Releases first, so a flick across the middle reads as let go, then pressed.
  if (negative_key != 0 && side != -1) set(negative, negative_key, false, out);
  if (positive_key != 0 && side != 1) set(positive, positive_key, false, out);
  if (negative_key != 0 && side == -1) set(negative, negative_key, true, out);
  if (positive_key != 0 && side == 1) set(positive, positive_key, true, out);
}

void GamepadKeys::set(const Control& control, uint8_t key, bool held, std::vector<KeyEvent>& out) {
  bool was_held = held_.contains(control);
  if (held == was_held) return;
  if (held) {
    held_.insert(control);
    if (keys_.press(key)) out.push_back({key, true});
  } else {
    held_.erase(control);
    if (keys_.release(key)) out.push_back({key, false});
  }
}
