/*
 * Holds the current platform, unowned; set_platform must come before platform().
 */
#include "shell/platform.h"

namespace {
Platform* current = nullptr;
}

Platform& platform() { return *current; }

void set_platform(Platform* p) { current = p; }
