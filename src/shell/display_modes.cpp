#include "shell/display_modes.h"

#include "shell/keyboard.h"
#include "shell/keys.h"
#include "state/game_state.h"

namespace {

struct ModeKey {
  int scancode;
  VideoMode mode;
};
constexpr ModeKey kModeKeys[] = {{key::kF1, kF1Mode}, {key::kF2, kF2Mode}, {key::kF3, kF3Mode}};

}  // namespace

const VideoMode* display_mode_of_key(int scancode) {
  for (const ModeKey& k : kModeKeys) {
    if (k.scancode == scancode) return &k.mode;
  }
  return nullptr;
}

void apply_display_mode_keys() {
  // Every latched mode is applied in this order, so the last one wins. A
  // failed switch leaves the previous surface in use.
  for (const ModeKey& k : kModeKeys) {
    if (take_key_hit(k.scancode)) platform().set_video_mode(k.mode);
  }
}
