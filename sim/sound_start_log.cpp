#include "sound_start_log.h"

#include <cstdio>
#include <cstring>

void SoundStartLog::lock_audio() {
  inner().lock_audio();
  if (depth_++ > 0) return;
  std::memcpy(voices_, synth.voices, sizeof voices_);
  sample_playing_ = synth.sample_playing;
  sample_pos_ = synth.sample_pos;
  sample_remaining_ = synth.sample_remaining;
}

void SoundStartLog::unlock_audio() {
  if (--depth_ == 0) {
    char line[200];
    for (int v = 0; v < kVoiceSlots; ++v) {
      const SynthVoice& now = synth.voices[v];
      if (std::memcmp(&now, &voices_[v], sizeof now) == 0) continue;
      std::snprintf(line, sizeof line, "poll %d voice %d level %d frequency %.9g duration %.9g decay %.9g slide %.9g",
                    polls_, v, now.level, static_cast<double>(now.frequency), static_cast<double>(now.duration),
                    static_cast<double>(now.decay), static_cast<double>(now.slide));
      starts.emplace_back(line);
    }
    if (synth.sample_playing != sample_playing_ || synth.sample_pos != sample_pos_ ||
        synth.sample_remaining != sample_remaining_) {
      std::snprintf(line, sizeof line, "poll %d sample at %d for %d", polls_, synth.sample_pos, synth.sample_remaining);
      starts.emplace_back(line);
    }
  }
  inner().unlock_audio();
}

bool SoundStartLog::poll_event(KeyEvent& event) {
  if (inner().poll_event(event)) return true;
  ++polls_;
  return false;
}
