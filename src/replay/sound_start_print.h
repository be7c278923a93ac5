// The fingerprint of a run's sound starts: each start the game's rules made
// (the voice, its level, frequency, duration, decay and slide, or the sample
// player's stretch) with the number of polls ended before it. All of it is
// decided on the game thread, so it is the same in the window as in the
// simulator, wherever the audio thread happens to be.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "replay/state_hash.h"

class SoundStartPrint {
 public:
  void add(int32_t poll, const SoundStart& start);
  uint64_t value() const { return hash_.value(); }

 private:
  FingerprintHasher hash_;
};
