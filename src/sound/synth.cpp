#include "sound/synth.h"

#include <cstring>

#include "platform/platform.h"
#include "state/random.h"

SynthState synth{};

namespace {

// Holds the audio device's lock for its lifetime.
class SynthLock {
 public:
  SynthLock() { platform().lock_audio(); }
  ~SynthLock() { platform().unlock_audio(); }
  SynthLock(const SynthLock&) = delete;
  SynthLock& operator=(const SynthLock&) = delete;
};

void voice_start(int32_t voice, int32_t level, float frequency, float duration) {
  SynthVoice& v = synth.voices[voice];
  // Scaled in double, as the game computes, and truncated.
  v.level = static_cast<int32_t>(level * static_cast<double>(synth.master_level));
  v.frequency = frequency;
  v.slide = 0.0f;
  v.phase = 0.0f;
  v.output = 1;
  v.decay = 0.0f;
  v.decay_acc = 0.0f;
  v.duration = duration;
}

void voice_sweep(int32_t voice, float decay_rate, float slide) {
  SynthVoice& v = synth.voices[voice];
  v.decay = static_cast<float>(static_cast<double>(decay_rate) * static_cast<double>(synth.master_level));
  v.slide = slide;
}

// Under the lock. A note without a sweep gets one of 0 and 0, which is what
// voice_start leaves. Returns the start as the voice holds it.
SoundStart start(const Note& note) {
  voice_start(note.voice, note.level, note.frequency, note.duration);
  voice_sweep(note.voice, note.decay_rate, note.slide);
  const SynthVoice& v = synth.voices[note.voice];
  return {note.voice, v.level, v.frequency, v.duration, v.decay, v.slide, 0, 0};
}

}  // namespace

void play_note(const Note& note) { play_chord({note}); }

void play_chord(std::initializer_list<Note> notes) {
  SoundStart started[kVoiceSlots];
  size_t count = 0;
  {
    SynthLock lock;
    for (const Note& note : notes) {
      // A chord holds one note a voice at most; more could only replace one.
      if (count < kVoiceSlots) started[count++] = start(note);
    }
  }
  for (size_t i = 0; i < count; ++i) platform().game_sound_start(started[i]);
}

void play_sample(int32_t pos, int32_t length) {
  {
    SynthLock lock;
    synth.sample_pos = pos;
    synth.sample_remaining = length;
    synth.sample_playing = 1;
  }
  platform().game_sound_start({SoundStart::kSamplePlayer, 0, 0.0f, 0.0f, 0.0f, 0.0f, pos, length});
}

void replay_sound_start(const SoundStart& start) {
  if (start.voice == SoundStart::kSamplePlayer) {
    play_sample(start.sample_pos, start.sample_length);
    return;
  }
  {
    SynthLock lock;
    SynthVoice& v = synth.voices[start.voice];
    v = {start.level, start.frequency, start.decay, start.slide, start.duration, 0.0f, 0.0f, 1};
  }
  platform().game_sound_start(start);
}

SoundingNow sounding_now() {
  SoundingNow now;
  SynthLock lock;
  for (int32_t v = 0; v < synth.voice_count && v < kVoiceSlots; ++v) {
    const SynthVoice& voice = synth.voices[v];
    // Silenced by the next call, or adding nothing: not heard.
    if (voice.level <= 0 || voice.duration <= 0.0f) continue;
    now.starts[now.count++] = {v, voice.level, voice.frequency, voice.duration, voice.decay, voice.slide, 0, 0};
  }
  if (synth.sample_playing == 1 && synth.sample_remaining > 0) {
    now.starts[now.count++] = {SoundStart::kSamplePlayer, 0, 0.0f, 0.0f, 0.0f, 0.0f, synth.sample_pos,
                               synth.sample_remaining};
  }
  return now;
}

void load_sample_area(const int8_t (&area)[kSampleAreaSize]) {
  SynthLock lock;
  std::memcpy(synth.sample_data, area, sizeof area);
}

void set_master_level(float level) {
  SynthLock lock;
  synth.master_level = level;
}

int32_t voice_level(int32_t voice) {
  int32_t level;
  {
    SynthLock lock;
    level = synth.voices[voice].level;
  }
  return platform().game_voice_level(voice, level);
}

// The accumulators below (phase, frequency slide, decay, duration) are plain
// 32-bit float arithmetic with float constants.
namespace {

constexpr float kPhaseWrap = 1000.0f;
constexpr float kDecayWrap = 10000.0f;

// At most one wrap per sample, even when a large step overshoots twice.
void wrap_phase(SynthVoice& v) {
  v.phase = v.phase - kPhaseWrap;
  v.frequency = v.frequency + v.slide / 1000.0f;
}

void advance_decay(SynthVoice& v) {
  v.decay_acc = v.decay_acc + v.decay;
  if (v.decay_acc > kDecayWrap) {
    v.level = v.level - 1;
    v.decay_acc = v.decay_acc - kDecayWrap;
  }
}

// The mix is a signed 8-bit value that wraps: each addend contributes its low
// 8 bits. Unsigned arithmetic gives the same bits without overflow.
void mix_in(uint8_t& mix, int32_t addend) { mix = static_cast<uint8_t>(mix + static_cast<uint32_t>(addend)); }

}  // namespace

void audio_callback(void* user_data, uint8_t* stream, int length) {
  SynthState& s = *static_cast<SynthState*>(user_data);
  SynthVoice* voices = s.voices;

  // The test comes before the subtraction: a duration d sounds for
  // ceil(d / 1.024) calls and is silenced at the start of the one after.
  // Kept as the game has always played.
  for (int v = 0; v < s.voice_count; ++v) {
    if (voices[v].duration > 0.0f) {
      voices[v].duration = voices[v].duration - static_cast<float>(length) / 1000.0f;
    } else {
      voices[v].level = 0;
    }
  }

  SynthVoice& noise = voices[0];
  for (int i = 0; i < length; ++i) {
    uint8_t mix = 0;

    if (noise.level > 0) {
      noise.phase = noise.phase + noise.frequency;
      if (noise.phase > kPhaseWrap) {
        // The noise voice's own stream: drawn here on the audio thread.
        int r = random_int_from(s.noise_random_state);
        // The factor in float; its product with the level in double, truncated.
        float factor = static_cast<float>(r) / static_cast<float>(kRandomMax) - 0.5f;
        noise.output = static_cast<int32_t>(noise.level * static_cast<double>(factor));
        wrap_phase(noise);
      }
      advance_decay(noise);
    }
    // Added also while the voice is silent: after a cue the stream carries
    // the last noise value as a constant offset until the next cue.
    // Kept as the game has always played.
    mix_in(mix, noise.output);

    for (int v = 1; v < s.voice_count; ++v) {
      SynthVoice& square = voices[v];
      // Decayed below 0: skipped entirely. At 0 it runs but adds nothing.
      if (square.level < 0) continue;
      square.phase = square.phase + square.frequency;
      if (square.phase > kPhaseWrap) {
        square.output = -square.output;
        wrap_phase(square);
      }
      advance_decay(square);
      mix_in(mix, square.level * square.output);
    }

    if (s.sample_playing == 1) {
      if (s.sample_remaining > 0) {
        s.sample_remaining = s.sample_remaining - 1;
        mix_in(mix, s.sample_data[s.sample_pos]);
        s.sample_pos = s.sample_pos + 1;
      } else {
        // Switches itself off one sample period after its last entry.
        s.sample_playing = 0;
      }
    }

    stream[i] = mix;
  }
}
