// The display modes: the start-up window, F1, F2, F3 and the closing window.
#pragma once

#include "platform/keys.h"
#include "platform/platform.h"

constexpr VideoMode kStartupMode{320, 240, false, true};
constexpr VideoMode kF1Mode{320, 256, true, true};
constexpr VideoMode kF2Mode{320, 240, true, true};
constexpr VideoMode kF3Mode{320, 256, false, false};
constexpr VideoMode kShutdownMode{320, 256, false, false};

// The display-mode keys, in the order their latches are applied.
struct ModeKey {
  int scancode;
  VideoMode mode;
};
inline constexpr ModeKey kModeKeys[] = {{key::kF1, kF1Mode}, {key::kF2, kF2Mode}, {key::kF3, kF3Mode}};

// The mode a display-mode key (F1, F2, F3) asks for, or nullptr.
const VideoMode* display_mode_of_key(int scancode);
