// Gamepad controls as key events, in SDL's numbering and in the browsers'
// standard mapping: each control's key, the sticks' dead zone
// and its hysteresis, several controls on one key (the keyboard among
// them), and a pad taken away.
// Keys are written as their set-1 numbers, the codes a keyboard sends.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "platform/gamepad.h"

namespace {

using Kind = PadEvent::Kind;

// A release has the same number as the press: KeyEvent's down flag tells the two apart, so no
// separate release codes are needed here.
constexpr uint8_t kEnter = 28, kSpace = 57, kTab = 15, kF12 = 88, kP = 25, kH = 35, kRightShift = 54, kA = 30, kZ = 44,
                  kC = 46;

// An on/off button, sent as 1 or 0. The type of the second argument picks the overload: button(7,
// true) comes here and sends 1, while button(7, 32767) goes to the next one and sends the whole
// travel.
PadEvent button(int b, bool down, int pad = 0) { return {Kind::button, pad, b, down ? 1 : 0}; }
// A button reported by how far it is pressed, from 0 to 32767, the form a trigger takes in the
// standard mapping. It is always pad 0.
PadEvent button(int b, int travel) { return {Kind::button, 0, b, travel}; }
// A stick or trigger position from -32768 to 32767. On axis 1, negative is up and positive is
// down.
PadEvent axis(int a, int value, int pad = 0) { return {Kind::axis, pad, a, value}; }
// One value carries all of a hat's directions as bits, so there is no release event for a single
// direction: a later value without its bit is the release, and 0 is the hat centred.
PadEvent hat(int h, int bits, int pad = 0) { return {Kind::hat, pad, h, bits}; }

// A keyboard's report of a key, among the pads' events.
struct Keyboard {
  uint8_t key;
  bool down;
};

// One event and the key events it must cause. A step with no keys is a check too: it asserts that
// the event stays silent, as when a second control joins a key that is already down.
struct Step {
  std::variant<PadEvent, Keyboard> event;
  std::vector<KeyEvent> keys;  // what this event alone makes
};

// Writes key events as text, so that a failed comparison can be read: Enter pressed gives "28
// down, " and an empty list "nothing". The order is kept, so the right events in the wrong order
// still differ.
std::string shown(const std::vector<KeyEvent>& keys) {
  std::string s;
  for (const KeyEvent& k : keys) s += std::to_string(k.scancode) + (k.down ? " down, " : " up, ");
  return s.empty() ? "nothing" : s;
}

// Feeds the steps to one fresh mapping, checking each step's key events.
void play(const char* name, const std::vector<Step>& steps, const PadLayout& layout = kSdlControllerLayout) {
  SCOPED_TRACE(name);
  // One record of held keys serves both the pad mapping and the keyboard's reports below. That is
  // what lets a step from one keep a key down after the other has let go; with a record each, the
  // shared-key tests would fail.
  HeldKeys held;
  GamepadKeys keys(layout, held);
  for (size_t i = 0; i < steps.size(); ++i) {
    // Empty again at every step, so an event that comes too early or too late is charged to the
    // step that made it.
    std::vector<KeyEvent> out;
    if (const auto* pad = std::get_if<PadEvent>(&steps[i].event)) {
      // The mapping appends its own key events, and one pad event may make two, as a stick thrown
      // from top to bottom does.
      keys.map(*pad, out);
    } else if (const auto& k = std::get<Keyboard>(steps[i].event); held.keyboard(k.key, k.down)) {
      out.push_back({k.key, k.down});
    }
    // EXPECT and not ASSERT: the later steps still run after a mismatch, with the mapping in
    // whatever state it has reached, so the first failing step is the one to look at.
    EXPECT_EQ(shown(out), shown(steps[i].keys)) << "step " << i;
  }
}

KeyEvent down(uint8_t key) { return {key, true}; }
KeyEvent up(uint8_t key) { return {key, false}; }

struct ControlCase {
  const char* name;
  PadEvent press;
  PadEvent release;
  // At most one key in the tables below. When it is empty, the release must be silent as well.
  std::vector<KeyEvent> pressed;  // empty: the control is not used
};

// Turns each case into a two-step play: the press must give the listed keys down, the release the
// same keys up. Each case gets a fresh mapping, so a control stuck down in one cannot mask a fault
// in the next.
void press_and_release_each(const std::vector<ControlCase>& cases, const PadLayout& layout) {
  for (const ControlCase& c : cases) {
    std::vector<KeyEvent> released;
    for (const KeyEvent& k : c.pressed) released.push_back(up(k.scancode));
    play(c.name, {{c.press, c.pressed}, {c.release, released}}, layout);
  }
}

TEST(Gamepad, EachControlPressesAndReleasesItsKey) {
  // Climb and descend can each be reached by three controls, the d-pad's buttons, the hat and the
  // left stick, since a pad may report its d-pad either way. Diagonals on the hat count as their
  // up or down part. The trigger's negative end must not press: only travel above zero is a
  // squeeze.
  press_and_release_each(
      {
          {"bottom face button fires", button(0, true), button(0, false), {down(kEnter)}},
          {"right face button: C, continue in a window", button(1, true), button(1, false), {down(kC)}},
          {"left face button reverses", button(2, true), button(2, false), {down(kSpace)}},
          {"top face button: smart bomb", button(3, true), button(3, false), {down(kTab)}},
          {"back: new game", button(4, true), button(4, false), {down(kF12)}},
          {"guide is unused", button(5, true), button(5, false), {}},
          {"start pauses", button(6, true), button(6, false), {down(kP)}},
          {"left stick click is unused", button(7, true), button(7, false), {}},
          {"right stick click is unused", button(8, true), button(8, false), {}},
          {"left shoulder: hyperspace", button(9, true), button(9, false), {down(kH)}},
          {"right shoulder thrusts", button(10, true), button(10, false), {down(kRightShift)}},
          {"d-pad up button climbs", button(11, true), button(11, false), {down(kA)}},
          {"d-pad down button descends", button(12, true), button(12, false), {down(kZ)}},
          {"d-pad left button is unused", button(13, true), button(13, false), {}},
          {"d-pad right button is unused", button(14, true), button(14, false), {}},
          {"a button beyond the layout is unused", button(21, true), button(21, false), {}},
          {"hat up climbs", hat(0, pad_hat::kUp), hat(0, 0), {down(kA)}},
          {"hat down descends", hat(0, pad_hat::kDown), hat(0, 0), {down(kZ)}},
          {"hat up-left climbs", hat(0, pad_hat::kUp | pad_hat::kLeft), hat(0, 0), {down(kA)}},
          {"hat down-right descends", hat(0, pad_hat::kDown | pad_hat::kRight), hat(0, 0), {down(kZ)}},
          {"hat left is unused", hat(0, pad_hat::kLeft), hat(0, 0), {}},
          {"a second hat is unused", hat(1, pad_hat::kUp), hat(1, 0), {}},
          {"left stick up climbs", axis(1, -32768), axis(1, 0), {down(kA)}},
          {"left stick down descends", axis(1, 32767), axis(1, 0), {down(kZ)}},
          {"left stick sideways is unused", axis(0, 32767), axis(0, 0), {}},
          {"right stick is unused", axis(3, -32768), axis(3, 0), {}},
          {"left trigger is unused", axis(4, 32767), axis(4, 0), {}},
          {"right trigger thrusts", axis(5, 32767), axis(5, 0), {down(kRightShift)}},
          {"right trigger at its raw rest presses nothing", axis(5, -32768), axis(5, 0), {}},
      },
      kSdlControllerLayout);
}

// Buttons 0 to 16 and axes 0 to 3 of the W3C standard mapping; the triggers
// are buttons 6 and 7, read by their travel.
TEST(Gamepad, TheStandardMappingGivesTheSameLayout) {
  // The keys match the SDL table but the numbers do not: hyperspace is button 4 here and 9 there,
  // new game 8 and 4, start 9 and 6. Thrust's trigger is button 7 instead of axis 5, so its cases
  // send a travel and not true or false.
  press_and_release_each(
      {
          {"bottom face button fires", button(0, true), button(0, false), {down(kEnter)}},
          {"right face button: C, continue in a window", button(1, true), button(1, false), {down(kC)}},
          {"left face button reverses", button(2, true), button(2, false), {down(kSpace)}},
          {"top face button: smart bomb", button(3, true), button(3, false), {down(kTab)}},
          {"left shoulder: hyperspace", button(4, true), button(4, false), {down(kH)}},
          {"right shoulder thrusts", button(5, true), button(5, false), {down(kRightShift)}},
          {"left trigger is unused", button(6, 32767), button(6, 0), {}},
          {"right trigger thrusts", button(7, 32767), button(7, 0), {down(kRightShift)}},
          {"back / select: new game", button(8, true), button(8, false), {down(kF12)}},
          {"start pauses", button(9, true), button(9, false), {down(kP)}},
          {"left stick click is unused", button(10, true), button(10, false), {}},
          {"right stick click is unused", button(11, true), button(11, false), {}},
          {"d-pad up climbs", button(12, true), button(12, false), {down(kA)}},
          {"d-pad down descends", button(13, true), button(13, false), {down(kZ)}},
          {"d-pad left is unused", button(14, true), button(14, false), {}},
          {"d-pad right is unused", button(15, true), button(15, false), {}},
          {"home is unused", button(16, true), button(16, false), {}},
          {"left stick up climbs", axis(1, -32768), axis(1, 0), {down(kA)}},
          {"left stick down descends", axis(1, 32767), axis(1, 0), {down(kZ)}},
          {"left stick sideways is unused", axis(0, 32767), axis(0, 0), {}},
          {"right stick sideways is unused", axis(2, -32768), axis(2, 0), {}},
          {"right stick up and down is unused", axis(3, 32767), axis(3, 0), {}},
          {"no hat: the d-pad is buttons", hat(0, pad_hat::kUp), hat(0, 0), {}},
      },
      kStandardLayout);
  // A third of 32767 is 10922.33, so 10922 is short of it and 10923 presses. A quarter is 8191.75,
  // so 8192 still holds and 8191 lets go. The closing 10000 lies between the two and must not
  // press again, as the trigger was already let go.
  play("the right trigger squeezed and eased: a third presses, a quarter lets go",
       {{button(7, 10922), {}},
        {button(7, 10923), {down(kRightShift)}},
        {button(7, 8192), {}},
        {button(7, 8191), {up(kRightShift)}},
        {button(7, 10000), {}}},
       kStandardLayout);
  // The shoulder sends 1, a full press for an on/off button though next to nothing as travel. It
  // makes no event, as the trigger has the key down already, but it does count: the key stays down
  // when the trigger returns to 0.
  play("right shoulder and right trigger hold thrust together",
       {{button(7, 32767), {down(kRightShift)}},
        {button(5, 1), {}},
        {button(7, 0), {}},
        {button(5, 0), {up(kRightShift)}}},
       kStandardLayout);
  // The record is needed only to build the two mappings. Nothing is pressed here; they are just
  // asked which buttons they read by travel.
  HeldKeys held;
  GamepadKeys standard(kStandardLayout, held);
  GamepadKeys sdl(kSdlControllerLayout, held);
  EXPECT_TRUE(standard.reads_travel(7));
  // On/off buttons of several kinds: fire, the right shoulder, start and d-pad up. Were one read
  // by travel, its 1 would fall far short of the 10923 that presses.
  for (int b : {0, 5, 9, 12}) EXPECT_FALSE(standard.reads_travel(b)) << b;
  // In SDL's layout the right trigger is an axis, so no button in this range is read by travel.
  for (int b = 0; b < 16; ++b) EXPECT_FALSE(sdl.reads_travel(b)) << b;
}

TEST(Gamepad, SticksAndTriggersHaveADeadZoneOfAThirdAndLetGoAtAQuarter) {
  // The same value can mean held or not, depending on what came before: 10000 keeps the key down
  // on the way back from 32767, but presses nothing once 8191 has let it go. The gap between the
  // two limits keeps a stick that trembles near one of them from tapping the key over and over.
  play("left stick down and back", {{axis(1, 10922), {}},  // just short of a third of the travel
                                    {axis(1, 10923), {down(kZ)}},
                                    {axis(1, 32767), {}},
                                    {axis(1, 8192), {}},  // within the third but not yet a quarter: still held
                                    {axis(1, 10000), {}},
                                    {axis(1, 8191), {up(kZ)}},
                                    {axis(1, 10000), {}},  // inside the dead zone again: nothing
                                    {axis(1, 0), {}}});
  // The same limits with the sign turned, on the other key.
  play("left stick up and back",
       {{axis(1, -10922), {}}, {axis(1, -10923), {down(kA)}}, {axis(1, -8192), {}}, {axis(1, -8191), {up(kA)}}});
  // One axis drives two keys, and a single report can jump from one end to the other without
  // passing the centre. Both events must come from that one report, the release first, so that
  // climb and descend are never down together.
  play("a flick from top to bottom lets go, then presses",
       {{axis(1, -32768), {down(kA)}}, {axis(1, 32767), {up(kA), down(kZ)}}, {axis(1, -32768), {up(kZ), down(kA)}}});
  // The SDL trigger is an axis and keeps the limits of the stick, in the positive direction only.
  play("right trigger squeezed and eased", {{axis(5, 10922), {}},
                                            {axis(5, 10923), {down(kRightShift)}},
                                            {axis(5, 8192), {}},
                                            {axis(5, 8191), {up(kRightShift)}}});
  // Pad 1's 9000 is short of a third and presses nothing, while pad 0's 9000 is above a quarter
  // and still holds. If the pads shared one stick state, pad 1's return to 0 would let go of the
  // key pad 0 is holding.
  play("each pad judges its own stick", {{axis(1, 20000, 0), {down(kZ)}},
                                         {axis(1, 9000, 1), {}},
                                         {axis(1, 9000, 0), {}},
                                         {axis(1, 0, 1), {}},
                                         {axis(1, 0, 0), {up(kZ)}}});
}

TEST(Gamepad, TwoControlsOnOneKeyHoldItUntilBothAreReleased) {
  // The later press and the earlier release are both silent: the key's owner is not the control
  // that pressed it first, but whichever ones still hold it.
  play("d-pad button and stick",
       {{button(11, true), {down(kA)}}, {axis(1, -32768), {}}, {button(11, false), {}}, {axis(1, 0), {up(kA)}}});
  play("stick and d-pad button, let go in the order pressed",
       {{axis(1, 32767), {down(kZ)}}, {button(12, true), {}}, {axis(1, 0), {}}, {button(12, false), {up(kZ)}}});
  play("right shoulder and right trigger", {{axis(5, 32767), {down(kRightShift)}},
                                            {button(10, true), {}},
                                            {axis(5, 0), {}},
                                            {button(10, false), {up(kRightShift)}}});
  // Three controls of three kinds on one key, let go in a different order from the one they were
  // pressed in. Only the last release makes an event.
  play("hat, d-pad button and stick all up", {{hat(0, pad_hat::kUp), {down(kA)}},
                                              {button(11, true), {}},
                                              {axis(1, -20000), {}},
                                              {hat(0, 0), {}},
                                              {axis(1, 0), {}},
                                              {button(11, false), {up(kA)}}});
  // A button is known by its pad as well as its number; otherwise pad 0's release would take the
  // key from pad 1.
  play("the same button on two pads", {{button(0, true, 0), {down(kEnter)}},
                                       {button(0, true, 1), {}},
                                       {button(0, false, 0), {}},
                                       {button(0, false, 1), {up(kEnter)}}});
  // If the second report of button 0 were counted as another press, its single release would leave
  // Enter stuck down. The hat moving from up to up-right is a new value but the same climb, so it
  // is silent too. The last step repeats a release, which must not send a second key up.
  play("a repeated report of a held control counts once", {{button(0, true), {down(kEnter)}},
                                                           {button(0, true), {}},
                                                           {hat(0, pad_hat::kUp), {down(kA)}},
                                                           {hat(0, pad_hat::kUp | pad_hat::kRight), {}},
                                                           {button(0, false), {up(kEnter)}},
                                                           {hat(0, 0), {up(kA)}},
                                                           {button(0, false), {}}});
}

// The keyboard and the pads share their keys: whichever control let go
// last lets go of the key.
TEST(Gamepad, TheKeyboardAndAPadHoldingOneKeyHoldItUntilBothLetGo) {
  // The keyboard's release is silent because the d-pad still holds the key.
  play("keyboard first, d-pad let go last", {{Keyboard{kA, true}, {down(kA)}},
                                             {button(11, true), {}},
                                             {Keyboard{kA, false}, {}},
                                             {button(11, false), {up(kA)}}});
  play("d-pad first, keyboard let go last", {{button(11, true), {down(kA)}},
                                             {Keyboard{kA, true}, {}},
                                             {button(11, false), {}},
                                             {Keyboard{kA, false}, {up(kA)}}});
  // The stick lets go and presses again while the keyboard holds descend, with no event either
  // time. Its second press must still be recorded, or the keyboard's release would lift the key
  // with the stick at full travel.
  play("stick and keyboard on descend, each let go and pressed again", {{axis(1, 32767), {down(kZ)}},
                                                                        {Keyboard{kZ, true}, {}},
                                                                        {axis(1, 0), {}},
                                                                        {axis(1, 32767), {}},
                                                                        {Keyboard{kZ, false}, {}},
                                                                        {axis(1, 0), {up(kZ)}}});
  play("the standard mapping's right trigger and right Shift",
       {{Keyboard{kRightShift, true}, {down(kRightShift)}},
        {button(7, 32767), {}},
        {Keyboard{kRightShift, false}, {}},
        {button(7, 0), {up(kRightShift)}}},
       kStandardLayout);
  // A keyboard repeats its down report while a key is held, so the keyboard counts as one holder
  // however many reports come. The second release finds nothing held and is silent.
  play("a key the keyboard reports down twice is let go by one release", {{Keyboard{kEnter, true}, {down(kEnter)}},
                                                                          {Keyboard{kEnter, true}, {}},
                                                                          {Keyboard{kEnter, false}, {up(kEnter)}},
                                                                          {Keyboard{kEnter, false}, {}}});
  // Such a release must not be charged to another holder: Enter stays down until the pad's own
  // button goes up.
  play("a release the keyboard never pressed takes nothing from a pad",
       {{button(0, true), {down(kEnter)}}, {Keyboard{kEnter, false}, {}}, {button(0, false), {up(kEnter)}}});
  play("the pad let go first leaves the keyboard's key down", {{Keyboard{kTab, true}, {down(kTab)}},
                                                               {button(3, true), {}},
                                                               {button(3, false), {}},
                                                               {Keyboard{kTab, false}, {up(kTab)}}});
}

// When a pad is pulled out, SDL releases its buttons, centres its hats and
// returns its axes to rest (a trigger to 0 or, read raw, to -32768): every key
// the pad held goes up, once, and the other pad keeps its own.
TEST(Gamepad, APadTakenAwayReleasesEveryKeyItHeld) {
  // Pad 0 holds five controls on four keys, with thrust held twice. Its trigger going to rest is
  // silent while the shoulder is still down, and its fire button is silent because pad 1 also
  // holds Enter. The releases come one control at a time, so no step may lift a key that another
  // control still holds.
  play("one pad pulled out while another holds the same key",
       {{button(0, true), {down(kEnter)}},
        {button(10, true), {down(kRightShift)}},
        {axis(5, 32767), {}},
        {axis(1, 30000), {down(kZ)}},
        {hat(0, pad_hat::kUp), {down(kA)}},
        {button(3, true, 1), {down(kTab)}},
        {button(0, true, 1), {}},
        // pad 0 goes
        {axis(1, 0), {up(kZ)}},
        {axis(5, -32768), {}},
        {hat(0, 0), {up(kA)}},
        {button(0, false), {}},
        {button(10, false), {up(kRightShift)}},
        // pad 1 keeps fire and smart bomb down until it lets go itself
        {button(0, false, 1), {up(kEnter)}},
        {button(3, false, 1), {up(kTab)}}});
}

}  // namespace
