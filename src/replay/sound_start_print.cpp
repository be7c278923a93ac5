/*
 * Feeds the poll number and then the start's fields to the running hash, where order matters.
 */
#include "replay/sound_start_print.h"

void SoundStartPrint::add(int32_t poll, const SoundStart& start) {
  hash_(poll);
  hash_(start.voice);
  hash_(start.level);
  hash_(start.frequency);
  hash_(start.duration);
  hash_(start.decay);
  hash_(start.slide);
  hash_(start.sample_pos);
  hash_(start.sample_length);
}
