/*
 * Plays a fading alarm on voice 2: start_siren sets the counters in game, then each update_siren
 * call counts down, sounding alternately falling and rising notes until the last call silences the
 * voice.
 */
#include "sound/siren.h"

#include "sound/synth.h"
#include "state/game_state.h"

namespace {

constexpr int32_t kSirenFrames = 100;
constexpr int32_t kFramesBetweenNotes = 6;
constexpr int32_t kFirstLevel = 7;

void play_siren_note() {
  // Truncated, so successive notes get levels 7, 6, 5, 5, 4 as the stored value loses a tenth each
  // time.
  int32_t level = static_cast<int32_t>(game.siren_level);
  if (game.siren_sign > 0) {
    play_note({.voice = 2, .level = level, .frequency = 140.0f, .duration = 20.0f, .slide = 80.0f});
  } else {
    play_note({.voice = 2, .level = level, .frequency = 180.0f, .duration = 20.0f, .slide = -80.0f});
  }
  game.siren_sign = game.siren_sign * -1;
  game.siren_level = game.siren_level * 0.9;
}

}  // namespace

void start_siren() {
  // Voice 2 busy with another sound (the new-game notes) and no siren of our
  // own running: no siren at all.
  if (voice_level(2) != 0 && game.siren_timer == 0) return;
  game.siren_timer = kSirenFrames;
  game.siren_step_timer = 0;
  game.siren_sign = -1;
  game.siren_level = kFirstLevel;
}

void update_siren() {
  if (game.siren_timer <= 0) return;
  game.siren_timer = game.siren_timer - 1;
  // The reloading call does not count down, so notes fall 7 calls apart: 1, 8, 15, up to 99.
  if (game.siren_step_timer == 0) {
    game.siren_step_timer = kFramesBetweenNotes;
    play_siren_note();
  } else {
    game.siren_step_timer = game.siren_step_timer - 1;
  }
  if (game.siren_timer == 0) {
    play_note({.voice = 2, .level = 0, .frequency = 40.0f, .duration = 1.0f});
  }
}
