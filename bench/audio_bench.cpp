// One audio callback of 1024 samples with all three voices and a sample
// sounding, against the 46.4 ms that a buffer lasts at 22050 Hz.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>

#include "platform/fake_platform.h"
#include "sound/sound_tables.h"
#include "sound/synth.h"

namespace {

constexpr int kBufferSamples = 1024;
constexpr double kBufferSeconds = kBufferSamples / 22050.0;

// The laser on the noise voice, an award beep and a siren note on the square
// voices, and the alert sample: restarted every buffer so all keep sounding.
void start_every_voice_and_a_sample() {
  play_note({.voice = 0, .level = 20, .frequency = 200.0f, .duration = 15.0f, .decay_rate = 6.0f, .slide = -50.0f});
  play_note({.voice = 1, .level = 8, .frequency = 60.0f, .duration = 3.0f, .slide = 120.0f});
  play_note({.voice = 2, .level = 7, .frequency = 180.0f, .duration = 20.0f, .slide = -80.0f});
  play_alert_sample();
}

void BM_AudioCallback(benchmark::State& state) {
  FakePlatform fake;
  fake.log_calls = false;
  set_platform(&fake);
  std::memset(&synth, 0, sizeof synth);
  synth.voice_count = 3;
  synth.master_level = 4.0f;
  build_sound_tables();

  uint8_t buffer[kBufferSamples];
  auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    start_every_voice_and_a_sample();
    audio_callback(&synth, buffer, kBufferSamples);
    benchmark::DoNotOptimize(buffer);
    benchmark::ClobberMemory();
  }
  // Real time per call over the buffer's duration: the share of the audio
  // thread's budget the synthesizer needs (printed with an SI prefix).
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
  state.counters["buffer_fraction"] = elapsed.count() / static_cast<double>(state.iterations()) / kBufferSeconds;
  set_platform(nullptr);
}

}  // namespace

BENCHMARK(BM_AudioCallback);
