#include "platform/sound_advice.h"

const char* no_sound_device_advice() {
#ifdef _WIN32
  // Said in a message box to a player who double-clicked the game.
  return "connect or turn on speakers or headphones (Settings, Sound, Output), or start zentharax.exe --no-sound to "
         "play without sound";
#else
  return "zentharax --no-sound plays without sound";
#endif
}
