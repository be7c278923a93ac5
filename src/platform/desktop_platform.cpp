// The desktop backend: the SDL platform as it stands, on classic SDL 1.2 or
// sdl12-compat (or SDL.dll on Windows).
#include "platform/make_sdl_platform.h"

#include "platform/sdl_platform.h"

std::unique_ptr<Platform> make_sdl_platform() { return std::make_unique<SdlPlatform>(); }
