// Watches a run's sound: every voice or sample the game's rules start, with
// what it was started with and the number of polls ended before it, as the
// game thread decided it (whatever the audio thread did in between).
#pragma once

#include <string>
#include <vector>

#include "platform/forwarding_platform.h"

class SoundStartLog : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;

  // One line a start: "poll P voice V level L frequency F duration D decay
  // X slide S" or "poll P sample at POSITION for SAMPLES".
  std::vector<std::string> starts;

  void game_sound_start(const SoundStart& start) override;
  bool poll_event(KeyEvent& event) override;

 private:
  int polls_ = 0;
};
