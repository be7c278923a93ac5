// A line over the game's last frame that is not the game's own (a watcher's
// "waiting for the player"): drawn in the game's font, centred, on a copy
// of the frame, so the game's state and its fingerprints never hold it.
#pragma once

#include <cstdint>

// Presents last_frame (320 x 240) with text over it.
void present_with_notice(const uint8_t* last_frame, const char* text);
