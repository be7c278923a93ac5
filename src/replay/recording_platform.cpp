#include "replay/recording_platform.h"

#include <string>

#include "replay/state_hash.h"

RecordingPlatform::RecordingPlatform(Platform& inner, std::FILE* out) : ForwardingPlatform(inner), out_(out) {
  std::fputs(replay_header().c_str(), out_);
}

void RecordingPlatform::write(const ReplayEntry& entry) { std::fputs(replay_line(entry).c_str(), out_); }

bool RecordingPlatform::poll_event(KeyEvent& event) {
  if (!inner().poll_event(event)) {
    ++polls_;
    return false;
  }
  write({polls_, event.down ? ReplayKind::key_down : ReplayKind::key_up, event.scancode, 0, 0});
  return true;
}

uint32_t RecordingPlatform::game_ticks() {
  uint32_t ms = inner().game_ticks();
  write({polls_, ReplayKind::clock, 0, ms, 0});
  return ms;
}

int32_t RecordingPlatform::game_voice_level(int32_t voice, int32_t level) {
  int32_t read = inner().game_voice_level(voice, level);
  write({polls_, ReplayKind::voice, static_cast<uint8_t>(voice), read, 0});
  return read;
}

void RecordingPlatform::finish() { std::fputs(replay_final_line(polls_, hash_game_state(), hash_frame()).c_str(), out_); }
