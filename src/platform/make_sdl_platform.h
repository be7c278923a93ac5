// The platform the game ships on: SDL 1.2 (classic or sdl12-compat) on the
// desktop, Emscripten's SDL in the browser. The build links one of the two
// backends that make it: desktop_platform.cpp or web_platform.cpp.
#pragma once

#include <memory>

#include "platform/platform.h"

std::unique_ptr<Platform> make_sdl_platform();

// Sound through SDL's dummy audio driver, chosen before the platform starts:
// the game plays silently where no sound device opens.
void use_silent_audio();
