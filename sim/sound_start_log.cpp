/*
 * Writes each sound start down as a line of text and hands it on to the wrapped platform
 * unchanged. The poll number comes from counting the poll_event calls that found no event left.
 */
#include "sound_start_log.h"

#include <cstdio>

void SoundStartLog::game_sound_start(const SoundStart& start) {
  char line[200];
  if (start.voice == SoundStart::kSamplePlayer) {
    std::snprintf(line, sizeof line, "poll %d sample at %d for %d", polls_, start.sample_pos, start.sample_length);
  } else {
    // Nine significant digits keep any two different 32-bit floats apart in the text.
    std::snprintf(line, sizeof line, "poll %d voice %d level %d frequency %.9g duration %.9g decay %.9g slide %.9g",
                  polls_, start.voice, start.level, static_cast<double>(start.frequency),
                  static_cast<double>(start.duration), static_cast<double>(start.decay),
                  static_cast<double>(start.slide));
  }
  starts.emplace_back(line);
  inner().game_sound_start(start);
}

bool SoundStartLog::poll_event(KeyEvent& event) {
  if (inner().poll_event(event)) return true;
  ++polls_;
  return false;
}
