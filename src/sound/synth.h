// The software synthesizer: a noise voice, two square-wave voices and a
// sample player, mixed by the audio callback into signed 8-bit mono.
// `synth` is the only state the audio thread touches. The game thread changes
// it only inside a SynthLock, so the callback never sees half an update.
#pragma once

#include <cstdint>

constexpr int kVoiceSlots = 5;
constexpr int kSampleAreaSize = 100000;

struct SynthVoice {
  int32_t level;
  float frequency;  // phase advance per output sample; the phase wraps at 1000
  float decay;      // decay advance per sample; each wrap at 10000 lowers level by 1
  float slide;      // frequency change per 1000 phase wraps
  float duration;   // remaining time in units of 1000 output samples
  float phase;
  float decay_acc;
  int32_t output;   // square voices: the sign; noise voice: the current value
};

struct SynthState {
  int32_t voice_count;
  float master_level;
  SynthVoice voices[kVoiceSlots];
  int32_t sample_playing;
  int32_t sample_pos;
  int32_t sample_remaining;
  int8_t sample_data[kSampleAreaSize];
  // The noise voice's own random stream, drawn on the audio thread only, so
  // sound can never change the course of a game.
  uint32_t noise_random_state;
};

extern SynthState synth;

// Holds the audio device's lock for its lifetime. Wrap each whole update in
// one: a voice_start with its voice_sweep, a sample start, a siren note.
class SynthLock {
 public:
  SynthLock();
  ~SynthLock();
  SynthLock(const SynthLock&) = delete;
  SynthLock& operator=(const SynthLock&) = delete;
};

void voice_start(int32_t voice, int32_t level, float frequency, float duration);
void voice_sweep(int32_t voice, float decay_rate, float slide);
// Fills length signed 8-bit samples; user_data is the address of `synth`.
void audio_callback(void* user_data, uint8_t* stream, int length);
// A voice's level read under the lock: 0 or below means the voice is idle.
// The game's rules read voice levels only through this, so a recording can
// log each reading and a replay can hand it back.
int32_t voice_level(int32_t voice);
