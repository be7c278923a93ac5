// What both recorders stand on: a platform wrapper that sees every input the
// game reads, in the form a replay holds it (each key event, clock reading
// and voice reading as an entry numbered by the polls ended before it), and
// every sound the game starts, and hands all of it on unchanged.
#pragma once

#include <cstdint>

#include "platform/forwarding_platform.h"
#include "replay/replay_file.h"

class InputTap : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;

  bool poll_event(KeyEvent& event) final;
  uint32_t game_ticks() final;
  int32_t game_voice_level(int32_t voice, int32_t level) final;
  void game_sound_start(const SoundStart& start) final;

  // The polls ended so far.
  int32_t polls() const { return polls_; }

 protected:
  virtual void read(const ReplayEntry& entry) = 0;
  // Before the start is handed on; polls() is that of the start.
  virtual void sound_started(const SoundStart& start) = 0;
  // Right after a poll has ended (polls() counts it).
  virtual void poll_ended() {}

 private:
  int32_t polls_ = 0;
};
