// The software synthesizer: a noise voice, two square-wave voices and a
// sample player, mixed by the audio callback into signed 8-bit mono.
// `synth` is the only state the audio thread touches. Each call below that
// changes it takes the audio device's lock for the whole change, so the
// callback never hears half of one.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/platform.h"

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
  int32_t output;  // square voices: the sign; noise voice: the current value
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

// A new note on a voice, replacing whatever it was doing: its level (times
// the master level; 0 silences the voice), its frequency and duration, and its
// sweep, the decay rate (times the master level) and slide. No sweep: no
// decay and no slide.
struct Note {
  int32_t voice;
  int32_t level;
  float frequency;
  float duration;
  float decay_rate = 0.0f;
  float slide = 0.0f;
};

void play_note(const Note& note);
// Notes that must begin in the same audio buffer, started under one lock:
// one note a voice at most.
void play_chord(std::initializer_list<Note> notes);
// Plays length entries of the sample area from pos.
void play_sample(int32_t pos, int32_t length);
// Starts a sound as a replay holds it: the voice with the level, pitch,
// length and sweep it was started with (the master level already in them),
// or the sample player on its stretch; told to the platform as the game's
// own starts are.
void replay_sound_start(const SoundStart& start);
// What the synthesizer sounds now, each as a start that goes on from here:
// every voice still heard with the level, pitch, remaining length and sweep
// it holds now, and the rest of a sample that plays. A game begun in a pass
// begins over these; its replay starts them first. A start begins its
// waveform and decay step afresh and the noise voice's values are random, so
// those are not in it.
struct SoundingNow {
  SoundStart starts[kVoiceSlots + 1]{};
  int count = 0;
};
SoundingNow sounding_now();
// Copies a whole sample area in; the sample player may be reading the old one.
void load_sample_area(const int8_t (&area)[kSampleAreaSize]);
void set_master_level(float level);
// Fills length signed 8-bit samples; user_data is the address of `synth`.
void audio_callback(void* user_data, uint8_t* stream, int length);
// A voice's level read under the lock: 0 or below means the voice is idle.
// The game's rules read voice levels only through this, so a recording can
// log each reading and a replay can hand it back.
int32_t voice_level(int32_t voice);
