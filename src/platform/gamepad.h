// Gamepads play through the keyboard's keys: every button, hat and stick
// movement of a joystick becomes a set-1 key going down or up, so the game,
// its recordings and its replays never know a pad was there.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <tuple>
#include <vector>

#include "platform/held_keys.h"
#include "platform/platform.h"

// One control of one joystick read anew: the SDL backend makes one of these
// for each reading that differs from the one before.
struct PadEvent {
  enum class Kind : uint8_t { button, axis, hat };
  Kind kind;
  int pad;    // joystick number
  int index;  // button, axis or hat number
  // button: 1 pressed, 0 released (a button read by its travel: 0..32767);
  // axis: -32768..32767; hat: pad_hat bits
  int value;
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

// Which control presses which key, in one numbering of a pad's controls.
struct PadButtonKey {
  int button;
  uint8_t key;
  bool by_travel;  // an analog button (a trigger): pressed and let go like a stick's half
};
struct PadAxisKeys {
  int axis;
  uint8_t negative;  // 0 leaves a half unused
  uint8_t positive;
};
struct PadLayout {
  std::span<const PadButtonKey> buttons;
  std::span<const PadAxisKeys> axes;
  bool dpad_hat;  // the first hat is the d-pad
};

// SDL's game controller numbering (sdl12-compat gives every pad it knows this
// layout; classic SDL passes the pad's own numbers through).
extern const PadLayout kSdlControllerLayout;
// The W3C Gamepad API's standard mapping, as browsers number a pad they know.
extern const PadLayout kStandardLayout;

// Holds what each control of each pad is pressing. A key is down while any
// control mapped to it is held, on any pad or among the other controls that
// share held.
class GamepadKeys {
 public:
  GamepadKeys(const PadLayout& layout, HeldKeys& held) : layout_(layout), keys_(held) {}

  // Whether this button is read by its travel (0..32767) rather than as
  // pressed or not.
  bool reads_travel(int button) const;
  // Appends the key events this joystick event makes (none, one or two).
  void map(const PadEvent& event, std::vector<KeyEvent>& out);

 private:
  // A button, one hat direction, or one half of an axis, on one pad.
  using Control = std::tuple<int, PadEvent::Kind, int, int>;

  void set(const Control& control, uint8_t key, bool held, std::vector<KeyEvent>& out);
  void map_button(const PadEvent& event, std::vector<KeyEvent>& out);
  void map_axis(const PadEvent& event, std::vector<KeyEvent>& out);
  // One travel reading of a control with two halves (negative, positive; 0
  // for an unused one): presses past a third, lets go within a quarter.
  void map_travel(const PadEvent& event, uint8_t negative, uint8_t positive, std::vector<KeyEvent>& out);

  const PadLayout& layout_;

  std::set<Control> held_;
  HeldKeys& keys_;
};
