// Records a run: hands every call on to the platform underneath and writes
// each input the game read (key events poll by poll, clock and voice
// readings) to a replay file as it goes.
#pragma once

#include <cstdio>

#include "platform/forwarding_platform.h"
#include "replay/replay_file.h"

class RecordingPlatform : public ForwardingPlatform {
 public:
  // Writes the header at once; out stays the caller's to close.
  RecordingPlatform(Platform& inner, std::FILE* out);

  bool poll_event(KeyEvent& event) override;
  uint32_t game_ticks() override;
  int32_t game_voice_level(int32_t voice, int32_t level) override;

  // Writes the final line with the run's fingerprints as they are now.
  void finish();
  int32_t polls() const { return polls_; }

 private:
  void write(const ReplayEntry& entry);

  std::FILE* out_;
  int32_t polls_ = 0;
};
