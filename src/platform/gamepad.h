// Gamepads play through the keyboard's keys: every button, hat and stick
// movement of a joystick becomes a set-1 key going down or up, so the game,
// its recordings and its replays never know a pad was there.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

#include "platform/platform.h"

// One control of one joystick read anew: the SDL backend makes one of these
// for each reading that differs from the one before.
struct PadEvent {
  enum class Kind : uint8_t { button, axis, hat };
  Kind kind;
  int pad;    // joystick number
  int index;  // button, axis or hat number
  int value;  // button: 1 pressed, 0 released; axis: -32768..32767; hat: pad_hat bits
};

// Hat directions as SDL numbers them; a diagonal has two bits.
namespace pad_hat {
constexpr int kUp = 1;
constexpr int kRight = 2;
constexpr int kDown = 4;
constexpr int kLeft = 8;
}  // namespace pad_hat

// A stick or trigger counts as pressed beyond about a third of its travel and
// as released only once back within a quarter, so a thumb resting near the
// edge does not chatter.
constexpr int kPadPressAt = 10923;
constexpr int kPadReleaseAt = 8192;

// Holds what each control of each pad is pressing. A key is down while any
// control mapped to it is held, on any pad.
class GamepadKeys {
 public:
  // Appends the key events this joystick event makes (none, one or two).
  void map(const PadEvent& event, std::vector<KeyEvent>& out);

 private:
  // A button, one hat direction, or one half of an axis, on one pad.
  using Control = std::tuple<int, PadEvent::Kind, int, int>;

  void set(const Control& control, uint8_t key, bool held, std::vector<KeyEvent>& out);
  void map_axis(const PadEvent& event, std::vector<KeyEvent>& out);

  std::set<Control> held_;
  std::array<int, 128> holders_{};  // per key: how many controls hold it
};
