#include "sound/synth.h"

#include <cstring>

#include "shell/platform.h"

SynthState synth{};

SynthLock::SynthLock() { platform().lock_audio(); }

SynthLock::~SynthLock() { platform().unlock_audio(); }

// Placeholder: the synthesizer is filled in by the work that brings sound.
void voice_start(int32_t, int32_t, float, float) {}
void voice_sweep(int32_t, float, float) {}
void audio_callback(void*, uint8_t* stream, int length) { std::memset(stream, 0, static_cast<size_t>(length)); }
