// What a player can do when no sound device opens, in the system's words.
#pragma once

// The second half of "no sound device could be opened; ...".
const char* no_sound_device_advice();
