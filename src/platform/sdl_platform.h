// The platform the game ships on: SDL 1.2 (classic or sdl12-compat).
#pragma once

#include <memory>

#include "platform/platform.h"

std::unique_ptr<Platform> make_sdl_platform();
