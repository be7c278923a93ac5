/*
 * Runs whole passes of the main loop and follows the countdown that starts when the ship is hit.
 * After frame n of the sequence death_timer stands at 300 - n: the world moves on until frame 50,
 * then stands still while the debris flies, and frame 299 takes a life. At that point the ship
 * either flies again or, with no life left, the game waits for Space. The fixture puts an enemy on
 * the ship, so the first run_pass() of a test is frame 0. A last test lets the next wave interrupt
 * the sequence.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/main_loop.h"
#include "enemies/random_control.h"
#include "enemies/setup.h"
#include "gfx/frame_buffer.h"
#include "ship/collisions.h"
#include "sound/synth.h"
#include "world/world_fixture.h"

namespace {

// The ship flies into an enemy in the first pass (frame 0 of the sequence);
// the main loop then runs the whole destruction as in play.
class Destruction : public ShipInWorld {
 protected:
  // The base SetUp() has to run first, as the objects are placed relative to the ship it sets up.
  // The enemy 2 columns to the right is inside the ship's box, so the first pass brings the hit.
  void SetUp() override {
    ShipInWorld::SetUp();
    fake.set_video_mode({320, 240, false, true});
    keep_wave_and_planet();
    place(11, game.ship_x + 2.0f, game.ship_y, kAbductorSprite, 150);
    // A drifting cluster far off screen and a shot in flight show whether
    // the world moves.
    ObjectSlot& drifter = place(44, 700.0f, 120.0f, kClusterSprite, 1000);
    drifter.vx = 0.5f;
    drifter.wraps_vertically = 1;
    place_shot(9, 250.0f, 200.0f);
    game.shot_vx[9] = -0.25f;
    game.shot_timer[9] = 0;
  }
  static void passes(int n) {
    for (int i = 0; i < n; ++i) run_pass();
  }
};

TEST_F(Destruction, TheSequenceFrameByFrame) {
  run_pass();  // frame 0: the hit
  EXPECT_EQ(game.ship_destroyed, 1);
  EXPECT_EQ(game.death_timer, 300);
  EXPECT_EQ(game.score, 150);

  run_pass();  // frame 1
  EXPECT_EQ(game.death_timer, 299);
  EXPECT_EQ(game.flash_timer, 3);
  EXPECT_EQ(game.flash_colour, colour_table[4]);
  EXPECT_EQ(game.ship_sprite, 2) << "still shown";

  // Read after frame 1, so the 48 passes that follow account for the whole movement: 24 columns
  // for the drifter and 12 to the left for the shot.
  float drifter_x = game.object_table[44].x;
  float shot_x = game.shot_x[9];
  passes(48);  // frames 2 to 49: the world goes on
  EXPECT_EQ(game.death_timer, 251);
  EXPECT_EQ(game.ship_sprite, 2);
  EXPECT_EQ(game.debris_timer, 999) << "no debris before the explosion";
  EXPECT_FLOAT_EQ(game.object_table[44].x, drifter_x + 48 * 0.5f);
  EXPECT_FLOAT_EQ(game.shot_x[9], shot_x - 48 * 0.25f);

  // Read again just before frame 50. The later checks compare with these exactly, so even one step
  // of movement from frame 50 on would fail them.
  drifter_x = game.object_table[44].x;
  shot_x = game.shot_x[9];
  run_pass();  // frame 50: the ship explodes and the world stands still
  EXPECT_EQ(game.death_timer, 250);
  EXPECT_EQ(game.ship_sprite, 0);
  EXPECT_EQ(game.debris_timer, 1);
  // The pieces start at the ship's centre and already move once in the pass that releases them,
  // hence one velocity added. Speeds are (r - 0.5) * 3, so neither part exceeds 1.5 either way.
  for (int i = 0; i < kDebrisPieces; ++i) {
    EXPECT_FLOAT_EQ(game.debris_x[i], game.ship_x + 8.0f + game.debris_vx[i]) << i;
    EXPECT_FLOAT_EQ(game.debris_y[i], game.ship_y + 4.0f + game.debris_vy[i]) << i;
    EXPECT_LE(std::abs(game.debris_vx[i]), 1.5f);
    EXPECT_LE(std::abs(game.debris_vy[i]), 1.5f);
  }

  // debris_timer was 1 after frame 50, so 179 more passes bring it to 180, and death_timer from
  // 250 to 71.
  passes(179);  // frames 51 to 229: the debris is shown
  EXPECT_EQ(game.debris_timer, 180);
  EXPECT_EQ(game.death_timer, 71);
  float piece_x = game.debris_x[0];
  // The pieces still take a step in the pass that erases them; from the next pass on they stay
  // where they are.
  run_pass();  // frame 230: the debris is erased
  EXPECT_EQ(game.debris_timer, 181);
  EXPECT_FLOAT_EQ(game.debris_x[0], piece_x + game.debris_vx[0]);
  piece_x = game.debris_x[0];
  run_pass();
  EXPECT_EQ(game.debris_x[0], piece_x) << "done until the next explosion";

  passes(67);  // frames 232 to 298
  EXPECT_EQ(game.death_timer, 2);
  EXPECT_EQ(game.lives, 3);
  EXPECT_EQ(game.object_table[44].x, drifter_x) << "standing still since frame 50";
  EXPECT_EQ(game.shot_x[9], shot_x);
  EXPECT_EQ(game.ship_frame, 0);

  // The countdown stood at 2, so this pass ends it. Giving the ship back also clears the shots and
  // takes the drifter off the screen, so that nothing left over can hit the ship at once.
  run_pass();  // frame 299: a life is lost and the ship flies again
  EXPECT_EQ(game.lives, 2);
  EXPECT_EQ(game.ship_destroyed, 0);
  EXPECT_EQ(game.death_timer, 0);
  EXPECT_EQ(game.ship_sprite, 2);
  EXPECT_EQ(game.object_table[44].active, 0) << "sent back to materialise";
  EXPECT_EQ(game.shot_active[9], 0);
}

// Red pixels in the playfield rows, where only the debris is red here.
int red_playfield_pixels() {
  int n = 0;
  // The count starts at row 51, so red in the rows above it does not matter.
  for (int i = 51 * kScreenWidth; i < kScreenHeight * kScreenWidth; ++i) n += game.frame_buffer[i] == colour_table[4];
  return n;
}

// After passes(50) the last frame run is 49, one short of the explosion. Each piece then covers 2
// by 2 pixels from its position cut to whole numbers.
TEST_F(Destruction, TheDebrisIsPaintedFor180FramesAndErasedOnThe181st) {
  passes(50);
  EXPECT_EQ(red_playfield_pixels(), 0);
  run_pass();  // frame 50: released
  for (int i = 0; i < kDebrisPieces; ++i) {
    int x = static_cast<int>(game.debris_x[i]);
    int y = static_cast<int>(game.debris_y[i]);
    for (int dy = 0; dy < 2; ++dy) {
      for (int dx = 0; dx < 2; ++dx) {
        EXPECT_EQ(game.frame_buffer[(y + dy) * kScreenWidth + x + dx], colour_table[4]) << i;
      }
    }
  }
  passes(179);  // frame 229: the last shown
  EXPECT_GT(red_playfield_pixels(), 0);
  run_pass();  // frame 230
  EXPECT_EQ(red_playfield_pixels(), 0);
}

TEST_F(Destruction, DebrisSpeedsAreWorkedOutInDoubleAndRoundedOnce) {
  // Draw 17 for both: (r - 0.5) * 3 = -1.49844.., stored once; rounding
  // r - 0.5 first would give -0x1.7f99fep+0.
  ASSERT_TRUE(force_next_draws(17, 17));
  // Called directly, so that the forced draws go to the first piece: one for its horizontal speed,
  // one for its vertical speed. The two possible results differ only in the last bit of a float,
  // hence the exact comparison.
  explode_ship();
  EXPECT_EQ(game.debris_vx[0], -0x1.7f9a00p+0f);
  EXPECT_EQ(game.debris_vy[0], -0x1.7f9a00p+0f);
}

// The master level multiplies the level and the decay, giving 80 and 8; frequency, duration and
// slide are expected as they are.
TEST_F(Destruction, TheExplosionSoundsOnTheNoiseVoice) {
  passes(50);
  EXPECT_EQ(synth.voices[0].frequency, 0.0f) << "nothing sounded before";
  run_pass();
  const SynthVoice& noise = synth.voices[0];
  EXPECT_EQ(noise.level, 20 * 4) << "level 20 at the master level 4";
  EXPECT_EQ(noise.frequency, 100.0f);
  EXPECT_EQ(noise.duration, 150.0f);
  EXPECT_EQ(noise.decay, 2.0f * 4);
  EXPECT_EQ(noise.slide, -20.0f);
}

// 120 passes end with frame 119, in the middle of the debris phase, so both timers are running.
// The first pass after the second tap must go on by exactly one step, with none of the 40 paused
// passes made up for.
TEST_F(Destruction, APauseHoldsTheCountdownAndTheDebris) {
  passes(120);
  int death_timer = game.death_timer;
  int debris_timer = game.debris_timer;
  float piece_x = game.debris_x[7];
  fake.tap(fake.polls, key::kP);
  passes(40);
  EXPECT_EQ(game.paused, 1);
  EXPECT_EQ(game.death_timer, death_timer);
  EXPECT_EQ(game.debris_timer, debris_timer);
  EXPECT_EQ(game.debris_x[7], piece_x);
  fake.tap(fake.polls, key::kP);
  run_pass();
  EXPECT_EQ(game.death_timer, death_timer - 1);
  EXPECT_EQ(game.debris_timer, debris_timer + 1);
  EXPECT_FLOAT_EQ(game.debris_x[7], piece_x + game.debris_vx[7]);
}

TEST_F(Destruction, TheLastLifeEndsTheGameAndOnlyALaterSpaceStartsAnother) {
  game.lives = 1;
  passes(200);
  // Set halfway through the sequence. The latch has to be cleared by the time the last life goes,
  // or this early press would start a new game as soon as the countdown ends.
  game.key_hit[key::kSpace] = 1;  // pressed before "GAME OVER"
  passes(100);                    // frame 299 is the last of these
  EXPECT_EQ(game.lives, 0);
  EXPECT_EQ(game.ship_destroyed, 1);
  EXPECT_EQ(game.death_timer, 1);
  EXPECT_EQ(game.key_hit[key::kSpace], 0);
  EXPECT_EQ(game.ship_sprite, 0);
  run_pass();
  EXPECT_EQ(game.death_timer, 0);
  EXPECT_EQ(game.lives, 0);
  passes(20);
  EXPECT_EQ(game.lives, 0) << "nothing happens until Space";
  EXPECT_EQ(game.ship_destroyed, 1);
  fake.tap(fake.polls, key::kSpace);
  run_pass();
  EXPECT_EQ(game.lives, 3) << "a new game";
  EXPECT_EQ(game.ship_destroyed, 0);
}

// Both enemies are inside the ship's box in frame 0, and each pays its points, 150 + 250. The 300
// passes are one full sequence, frames 0 to 299.
TEST_F(Destruction, TwoEnemiesAtOnceCostOneLife) {
  place(31, game.ship_x - 3.0f, game.ship_y + 1.0f, 14, 250);
  passes(300);
  EXPECT_EQ(game.score, 400);
  EXPECT_EQ(game.lives, 2);
  EXPECT_EQ(game.ship_destroyed, 0);
}

TEST_F(Destruction, ThreeHitsEndAGameOfThreeLives) {
  for (int hit = 1; hit <= 3; ++hit) {
    // The first hit comes from the fixture's enemy. Later rounds need a new one, placed on the
    // ship after it has been given back.
    if (hit > 1) place(12, game.ship_x, game.ship_y, kAbductorSprite);
    passes(300);
    EXPECT_EQ(game.lives, 3 - hit) << hit;
    EXPECT_EQ(game.ship_destroyed, hit == 3 ? 1 : 0) << hit;
  }
}

// A real game whose wave has just been cleared.
class WaveCleared : public FreshGame {
 protected:
  // A slot counts as empty only when it is neither active nor waiting to materialise, so both
  // fields are cleared. Slots below kFirstAbductor are left as new_game() set them.
  void SetUp() override {
    FreshGame::SetUp();
    fake.set_video_mode({320, 240, false, true});
    init_game();
    new_game();
    for (int s = kFirstAbductor; s < kObjectSlots; ++s) {
      game.object_table[s].active = 0;
      game.object_table[s].spawn_delay = 0;
    }
  }
};

TEST_F(WaveCleared, AShotThatHitsDuringTheWaveEndCostsNoLife) {
  game.shot_active[0] = 1;
  game.shot_x[0] = game.ship_x + 7.0f;
  game.shot_y[0] = game.ship_y + 5.0f;
  game.shot_timer[0] = 0;
  run_pass();
  ASSERT_EQ(game.ship_destroyed, 1);
  ASSERT_GT(game.wave_end_timer, 0);
  int passes_run = 1;
  // The limit of 1000 passes makes a wave that does not end fail the checks below instead of
  // looping for ever.
  while (game.wave == 1 && passes_run < 1000) {
    run_pass();
    ++passes_run;
  }
  EXPECT_EQ(game.wave, 2);
  EXPECT_EQ(game.ship_destroyed, 0);
  EXPECT_EQ(game.death_timer, 0);
  EXPECT_EQ(game.lives, 3) << "the next wave cut the sequence short";
  EXPECT_NE(game.ship_sprite, 0);
}

}  // namespace
