/*
 * Inputs are recorded once the inner platform has answered, a sound start before it is passed on.
 * Only an empty poll raises the count, so entries between two empty polls share one number.
 */
#include "replay/input_tap.h"

bool InputTap::poll_event(KeyEvent& event) {
  if (!inner().poll_event(event)) {
    ++polls_;
    poll_ended();
    return false;
  }
  read({polls_, 0, event.down ? ReplayKind::key_down : ReplayKind::key_up, event.scancode});
  return true;
}

uint32_t InputTap::game_ticks() {
  uint32_t ms = inner().game_ticks();
  read({polls_, ms, ReplayKind::clock, 0});
  return ms;
}

int32_t InputTap::game_voice_level(int32_t voice, int32_t level) {
  int32_t value = inner().game_voice_level(voice, level);
  read({polls_, static_cast<uint32_t>(value), ReplayKind::voice, static_cast<uint8_t>(voice)});
  return value;
}

void InputTap::game_sound_start(const SoundStart& start) {
  sound_started(start);
  inner().game_sound_start(start);
}
