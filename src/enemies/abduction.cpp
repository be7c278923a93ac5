#include "enemies/abduction.h"

#include "enemies/enemy_kinds.h"
#include "gfx/frame_buffer.h"
#include "platform/timing.h"
#include "sound/sound_tables.h"
#include "sound/synth.h"
#include "state/game_state.h"
#include "state/object_names.h"
#include "state/random.h"
#include "world/particles.h"
#include "world/terrain.h"

namespace {

constexpr int kLastAbductor = kFirstHarrier - 1;

constexpr double kFallAcceleration = 0.008;
constexpr double kFatalFallSpeed = 0.8;
constexpr int32_t kAwardFrames = 80;
constexpr int32_t kBonusStep = 10000;

ObjectSlot& slot(int n) { return game.object_table[n]; }

// The ground row under the middle of an object.
int32_t ground_under(const ObjectSlot& o) {
  return terrain_height_at(static_cast<int32_t>(game.camera_x) + static_cast<int32_t>(o.x) + 7);
}

void start_walking(ObjectSlot& colonist) {
  colonist.state = colonist::kWalking;
  colonist.vx = random_unit() - 0.5;
  colonist.vy = 0;
}

// Pass A: every skimming abductor over a walking colonist pairs with it. The
// scan does not stop at the first pair, so the colonist ends linked to the
// highest-numbered abductor while all of them descend onto it.
// Kept as the game has always played.
void seize_colonists() {
  for (int i = kFirstColonist; i < kFirstAbductor; ++i) {
    ObjectSlot& colonist = slot(i);
    if (!colonist.active || colonist.state != colonist::kWalking) continue;
    colonist.y = ground_under(colonist) + 4;
    for (int j = kFirstAbductor; j <= kLastAbductor; ++j) {
      ObjectSlot& abductor = slot(j);
      if (!abductor.active || abductor.state != abductor::kSkimming) continue;
      f32 dx = colonist.x - abductor.x;
      if (-1.5 < dx && dx < 1.5) {
        abductor.state = abductor::kDescendingOnto;
        abductor.partner = i;
        abductor.vx = 0;
        abductor.vy = 0.25;
        colonist.partner = j;
        colonist.state = colonist::kSeized;
        colonist.vx = 0;
      }
    }
  }
}

void become_hunter(ObjectSlot& abductor) {
  turn_into_hunter(abductor);
  play_note({.voice = 0, .level = 20, .frequency = 141.0f, .duration = 25.0f, .decay_rate = 6.0f, .slide = -25.0f});
}

// Pass B. An abductor whose colonist was shot goes on as if it were there:
// it grips at the colonist's last row, lifts, and starts over at the top.
void grip_and_lift() {
  for (int j = kFirstAbductor; j <= kLastAbductor; ++j) {
    ObjectSlot& abductor = slot(j);
    if (!abductor.active) continue;
    if (abductor.state == abductor::kDescendingOnto) {
      ObjectSlot& colonist = slot(abductor.partner);
      if (colonist.y - abductor.y < 8) {
        abductor.state = abductor::kLifting;
        abductor.vy = game.abductor_lift_speed;
        colonist.state = colonist::kLifted;
      }
    }
    if (abductor.state != abductor::kLifting) continue;
    ObjectSlot& colonist = slot(abductor.partner);
    // Also when the colonist is gone: the abductor lifts its last place.
    // Kept as the game has always played.
    colonist.y = abductor.y + 9;
    if (abductor.y > kPlayfieldTop) continue;
    if (colonist.active) {
      colonist.active = 0;  // carried off: it vanishes without an explosion
      become_hunter(abductor);
    } else {
      abductor.state = abductor::kDescending;
      abductor.vy = 1;
      abductor.vx = random_drift();
    }
  }
}

// A falling colonist speeds up, lands or dies on the ground, and may be
// caught by the ship in the same frame, even when it has just landed or died
// there: the catch then pays on top of the landing, and a colonist that died
// can be caught all the same.
// Kept as the game has always played.
void fall(ObjectSlot& colonist) {
  colonist.vy = colonist.vy + kFallAcceleration;
  if (ground_under(colonist) < colonist.y) {
    if (colonist.vy > kFatalFallSpeed) {
      colonist.active = 0;
      explode_at(colonist.x + 8, colonist.y + 4, colonist.colour);
    } else {
      start_award(1, colonist.x, colonist.y, 1);
    }
    start_walking(colonist);
  }
  f32 dx = colonist.x - game.ship_x;
  f32 dy = colonist.y - game.ship_y;
  if (game.ship_destroyed == 0 && -8 < dx && dx < 8 && 0 < dy && dy < 11) {
    colonist.state = colonist::kCarried;
    start_award(2, colonist.x, colonist.y, 2);
  }
}

void carry(ObjectSlot& colonist) {
  colonist.x = game.ship_x - 2 * game.ship_facing;
  colonist.y = game.ship_y + 9;
  if (ground_under(colonist) < colonist.y) {
    start_walking(colonist);
    start_award(2, colonist.x, colonist.y, 1);
  }
  if (game.ship_destroyed != 0) {
    // Hangs where it is until the next ship or the next wave.
    colonist.state = colonist::kHeld;
    colonist.vy = 0;
    colonist.vx = 0;
  }
}

// Pass C: falling, catching and carrying.
void fall_and_carry() {
  for (int i = kFirstColonist; i < kFirstAbductor; ++i) {
    ObjectSlot& colonist = slot(i);
    if (!colonist.active) continue;
    // Its vy is still 0 from the seizing, so the fall starts from rest.
    if (colonist.state == colonist::kLifted && !slot(colonist.partner).active) colonist.state = colonist::kFalling;
    if (colonist.state == colonist::kFalling) fall(colonist);
    if (colonist.state == colonist::kCarried) carry(colonist);
  }
}

void play_award_note(uint32_t now, uint32_t elapsed) {
  if (elapsed < 500) {
    if (now <= game.award_sound_next) return;
    game.award_sound_next = now + 70;
    game.award_sound_sign = -game.award_sound_sign;
    int32_t level = 8 - static_cast<int32_t>(elapsed / 90);
    f32 frequency = game.award_pitch_base - 4 * game.award_sound_sign * game.award_pitch_step;
    play_note({.voice = 1,
               .level = level,
               .frequency = frequency.value,
               .duration = 3.0f,
               .slide = static_cast<float>(game.award_sound_sign * 120)});
  } else if (elapsed < 600) {
    play_note({.voice = 1, .level = 0, .frequency = 40.0f, .duration = 0.0f});
  }
}

}  // namespace

void update_abductors() {
  seize_colonists();
  grip_and_lift();
  fall_and_carry();
}

void start_award(int kind, f32 x, f32 y, int tone) {
  game.award_sound_start = ticks_now();
  game.award_sound_next = ticks_now();
  game.award_sound_sign = 1;
  if (tone == 1) {
    game.award_pitch_base = 20;
    game.award_pitch_step = 1;
  } else {
    game.award_pitch_base = 30;
    game.award_pitch_step = 1.5;
  }
  int n = game.next_award;
  game.award_active[n] = 1;
  game.award_x[n] = x;
  game.award_y[n] = y;
  game.award_vx[n] = game.ship_speed;
  game.award_timer[n] = kAwardFrames;
  game.award_sprite[n] = kind == 1 ? sprite::kAward250 : sprite::kAward500;
  game.award_frame[n] = 0;
  game.next_award += 1;
  if (game.next_award == kAwardSlots) game.next_award = 0;
  if (kind == 1) game.score += 250;
  if (kind == 2) game.score += 500;
}

void update_awards() {
  for (int n = 0; n < kAwardSlots; ++n) {
    if (game.award_active[n] != 1) continue;
    // Keeps the ground speed the ship had when it appeared; never wrapped.
    // Kept as the game has always played.
    game.award_x[n] = game.award_x[n] + (game.award_vx[n] - game.scroll_delta);
    if ((game.frame_counter & 7) == 7) {
      game.award_frame[n] += 1;
      if (game.award_frame[n] > 2) game.award_frame[n] = 0;
    }
    // Removed in the step after its timer reaches 0: 81 steps from a timer of 80.
    // Kept as the game has always played.
    if (game.award_timer[n] > 0) {
      game.award_timer[n] -= 1;
    } else {
      game.award_active[n] = 0;
    }
    // Timed by the clock, not by frames: during a pause the sound runs out
    // while the award stays on screen. Made once per active award.
    // Kept as the game has always played.
    uint32_t now = ticks_now();
    play_award_note(now, now - game.award_sound_start);
  }
  // One extra ship per frame at most: a jump over two thresholds gives the
  // second one a frame later.
  if (game.score >= game.next_bonus_score) {
    game.next_bonus_score += kBonusStep;
    game.lives += 1;
    game.smart_bombs += 1;
    play_bonus_sample();
  }
}
