// Watches a run's sound: every voice or sample the game starts, with what it
// was started with and the number of polls ended before it. A voice update is
// made whole under the audio lock, so what changed between taking the lock
// and giving it back is the start.
#pragma once

#include <string>
#include <vector>

#include "platform/forwarding_platform.h"
#include "sound/synth.h"

class SoundStartLog : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;

  // One line a start: "poll P voice V level L frequency F duration D decay
  // X slide S" or "poll P sample at POSITION for SAMPLES".
  std::vector<std::string> starts;

  void lock_audio() override;
  void unlock_audio() override;
  bool poll_event(KeyEvent& event) override;

 private:
  int depth_ = 0;
  int polls_ = 0;
  SynthVoice voices_[kVoiceSlots] = {};
  int32_t sample_pos_ = 0;
  int32_t sample_remaining_ = 0;
  int32_t sample_playing_ = 0;
};
