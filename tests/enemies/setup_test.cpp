/*
 * Checks how a game and its waves are laid out by calling start_wave, new_game, init_game and
 * clear_awards and then reading the global game state they leave. start_wave works from game.wave,
 * so a test sets that first; new_game sets it to 1 and places the first wave itself. Several tests
 * dirty the state beforehand, so that a value that was reset can be told from one that was already
 * right. Placement draws from the shared random stream, so the exact checks either force the next
 * draw or rewind the stream and repeat the same draws in the same order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "enemies/random_control.h"
#include "enemies/setup.h"
#include "gfx/frame_buffer.h"
#include "platform/keys.h"
#include "sound/synth.h"
#include "state/game_state.h"
#include "state/random.h"
#include "support/fresh_game.h"
#include "support/number_rule.h"
#include "world/particles.h"

namespace {

using GameSetUp = FreshGame;

const ObjectSlot& slot(int i) { return game.object_table[i]; }

// Field by field: the slot's padding bytes are whatever its last copy left.
bool is_cleared(const ObjectSlot& o) {
  return o.x == 0 && o.y == 0 && o.vx == 0 && o.vy == 0 && o.active == 0 && o.spawn_delay == 0 && o.sprite == 0 &&
         o.frame == 0 && o.state == 0 && o.partner == 0 && o.ai_timer == 0 && o.colour == 0 && o.points == 0 &&
         o.wraps_vertically == 0 && o.on_screen == 0 && o.was_on_screen == 0;
}

// The bounds suit minelayers and clusters. The second and third abductor groups wait 600 and 1200
// frames longer and would fail this check.
bool waits_to_materialise(const ObjectSlot& o) { return o.active == 0 && o.spawn_delay >= 50 && o.spawn_delay <= 120; }

// Only the wave number changes before the call, so lost colonists, score and planet state carry
// over from whatever the test set up.
void start_wave_number(int wave) {
  game.wave = wave;
  start_wave();
}

// What the design rules give per wave.
struct WaveCase {
  int wave;
  int minelayers;
  int clusters;
  float lift_speed;
  uint8_t ground;
  bool colonists_back;
};

// The figures follow simple steps with caps: minelayers are 2 * (wave - 1) up to 10, clusters 2 *
// wave - 3 up to 6 (none in wave 1), and the lift speed is -0.15 - 0.05 * wave. Wave 5 would give
// 7 clusters and is held at 6; wave 21 gives -1.2, so the lift speed has no cap up to there. Waves
// 4 and 8 are the multiples of four, with their own ground colour and the colonists returned.
const WaveCase kWaves[] = {
    {1, 0, 0, -0.2f, colour_table[4], false},   {2, 2, 1, -0.25f, colour_table[4], false},
    {3, 4, 3, -0.3f, colour_table[4], false},   {4, 6, 5, -0.35f, colour_table[10], true},
    {5, 8, 6, -0.4f, colour_table[4], false},   {6, 10, 6, -0.45f, colour_table[4], false},
    {8, 10, 6, -0.55f, colour_table[10], true}, {21, 10, 6, -1.2f, colour_table[4], false},
};

}  // namespace

TEST_F(GameSetUp, EachWaveHoldsItsMinelayersClustersLiftAndGround) {
  for (const WaveCase& c : kWaves) {
    SCOPED_TRACE(c.wave);
    // A new game for each case restores the colonists and the first-wave state, so that no case
    // depends on the one before it in the table.
    new_game();
    // Colonists lost during the wave before: one killed, one carried off.
    game.object_table[3].active = 0;
    game.object_table[7].active = 0;
    start_wave_number(c.wave);

    for (int i = 30; i < 40; ++i) {
      const ObjectSlot& o = slot(i);
      // Slots are filled from the start of the kind's range without gaps: in wave 4, slots 30 to
      // 35 hold minelayers and 36 to 39 must be cleared.
      if (i < 30 + c.minelayers) {
        EXPECT_TRUE(waits_to_materialise(o)) << i;
        EXPECT_EQ(o.sprite, 14);
        EXPECT_EQ(o.colour, colour_table[4]);
        EXPECT_EQ(o.points, 250);
        EXPECT_EQ(o.wraps_vertically, 1);
        EXPECT_EQ(o.state, 0);
        EXPECT_GE(o.y, 50.0f);
        EXPECT_LE(o.y, 230.0f);
        EXPECT_LE(std::fabs(o.vx), 2.5f);
        EXPECT_LE(std::fabs(o.vy), 2.5f);
      } else {
        EXPECT_TRUE(is_cleared(o)) << i;
      }
    }
    for (int i = 40; i < 50; ++i) {
      const ObjectSlot& o = slot(i);
      // The same rule from slot 40: in wave 4, slots 40 to 44 hold clusters and 45 to 49 are
      // cleared.
      if (i < 40 + c.clusters) {
        EXPECT_TRUE(waits_to_materialise(o)) << i;
        EXPECT_EQ(o.sprite, 17);
        EXPECT_EQ(o.colour, colour_table[15]);
        EXPECT_EQ(o.points, 1000);
        EXPECT_EQ(o.wraps_vertically, 1);
        EXPECT_GE(o.y, 50.0f);
        EXPECT_LE(o.y, 230.0f);
        EXPECT_LE(std::fabs(o.vx), 0.5f);
        EXPECT_LE(std::fabs(o.vy), 0.5f);
      } else {
        EXPECT_TRUE(is_cleared(o)) << i;
      }
    }
    // Harriers come on their timer and splinters from clusters, never from a wave.
    for (int i = 25; i < 30; ++i) EXPECT_TRUE(is_cleared(slot(i))) << i;
    for (int i = 50; i < 100; ++i) EXPECT_TRUE(is_cleared(slot(i))) << i;

    // Exact: the lift speed is worked out in double precision (in float
    // arithmetic wave 4 would give -0.350000024).
    EXPECT_EQ(game.abductor_lift_speed, c.lift_speed);
    EXPECT_EQ(game.ground_colour, c.ground);
    EXPECT_EQ(slot(3).active, c.colonists_back ? 1 : 0);
    EXPECT_EQ(slot(7).active, c.colonists_back ? 1 : 0);
    // Colonist 0 was not lost, so it must be alive whether or not the wave gives the others back.
    EXPECT_EQ(slot(0).active, 1);
  }
}

TEST_F(GameSetUp, FifteenAbductorsArriveInThreeGroups) {
  new_game();
  // The abductors are the same in all six waves, in number, delays, speed and score, unlike the
  // minelayers and clusters. They stay abductors here because the planet is intact.
  for (int wave = 1; wave <= 6; ++wave) {
    start_wave_number(wave);
    for (int i = 10; i < 25; ++i) {
      SCOPED_TRACE(i);
      const ObjectSlot& o = slot(i);
      // The offset is added to the random 50 to 120 frames: slot 17 is in the second group and
      // waits 650 to 720.
      int group_delay = i < 15 ? 0 : i < 20 ? 600 : 1200;
      EXPECT_EQ(o.active, 0);
      EXPECT_GE(o.spawn_delay, 50 + group_delay);
      EXPECT_LE(o.spawn_delay, 120 + group_delay);
      EXPECT_EQ(o.y, 51.0f);
      EXPECT_EQ(o.vy, 1.0f);
      EXPECT_GE(std::fabs(o.vx), 0.3f);
      EXPECT_LE(std::fabs(o.vx), 0.8f);
      EXPECT_GE(o.x, 0.0f);
      EXPECT_LE(o.x, 1600.0f);
      EXPECT_EQ(o.sprite, 8);
      EXPECT_EQ(o.state, 1);
      EXPECT_EQ(o.colour, colour_table[10]);
      EXPECT_EQ(o.points, 150);
      EXPECT_EQ(o.wraps_vertically, 0);
    }
  }
}

TEST_F(GameSetUp, LastGroupOfAbductorsWaitsBetween1250And1320Frames) {
  new_game();
  int lowest = 100000, highest = 0;
  for (int round = 0; round < 300; ++round) {
    // Each call places the wave afresh, so 300 rounds of the five slots 20 to 24 give 1500
    // independent looks at the delay.
    start_wave();
    for (int i = 20; i < 25; ++i) {
      lowest = std::min(lowest, slot(i).spawn_delay);
      highest = std::max(highest, slot(i).spawn_delay);
    }
  }
  EXPECT_GE(lowest, 1250);
  EXPECT_LE(highest, 1320);
  // 1500 draws spread over the whole span, not a narrower one.
  EXPECT_LT(lowest, 1255);
  EXPECT_GT(highest, 1315);
}

TEST_F(GameSetUp, AColonistsPlaceIsWorkedOutInDoubleAndRoundedOnce) {
  // Wave 4 gives the colonists back and places them first. Draw 225:
  // r * 1600 - 640 = -629.01334.. is stored as -0x1.3a81b6p+9; rounding
  // r * 1600 before the subtraction would give -0x1.3a81b4p+9.
  game.wave = 4;
  // Must come straight before start_wave: the forced value goes to whichever draw is taken first,
  // and that has to be the x of colonist 0.
  force_next_draw(225);
  start_wave();
  EXPECT_EQ(slot(0).x, -0x1.3a81b6p+9f);
}

TEST_F(GameSetUp, NewGamePlacesItsColonistsAfterTheFirstWave) {
  // Replaying the stream shows the draw order: the wave's abductors first
  // (delay, x, drift each), then the colonists (x, drift each).
  uint32_t start = game.random_state;
  new_game();
  // The slots are already filled, so rewinding the stream only affects the expected values worked
  // out below.
  game.random_state = start;
  // Takes one draw per call. The calls below must therefore keep the order in which the game fills
  // the slots; one too many or too few would shift all later expected values.
  auto unit = [] { return unit_of_draw(random_int()); };
  for (int i = 10; i < 25; ++i) {
    // The cast drops the fraction before the group offsets are added. Slots 20 to 24 pass both
    // tests and get 600 twice: a unit value of 0.5 gives 85 + 1200 = 1285.
    int32_t delay = static_cast<int32_t>(unit() * 70 + 50) + (i >= 15 ? 600 : 0) + (i >= 20 ? 600 : 0);
    EXPECT_EQ(slot(i).spawn_delay, delay) << i;
    EXPECT_EQ(slot(i).x, stored(unit() * 1600)) << i;
    // The centred value is rounded to float once before the 0.3 is added, and the sum is rounded
    // again. Pushing it away from zero keeps an abductor from hanging still: 0.2 becomes 0.5, -0.2
    // becomes -0.5, and exactly 0 becomes -0.3.
    double v = stored(unit() - 0.5);
    EXPECT_EQ(slot(i).vx, stored(v <= 0 ? v - 0.3 : v + 0.3)) << i;
  }
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const ObjectSlot& o = slot(i);
    // A unit value of 0 gives -640 and 1 gives 960, which are the bounds checked below.
    EXPECT_EQ(o.x, stored(unit() * 1600 - 640));
    EXPECT_EQ(o.vx, stored(unit() - 0.5));
    EXPECT_GE(o.x, -640.0f);
    EXPECT_LE(o.x, 960.0f);
    EXPECT_EQ(o.y, 222.0f);
    EXPECT_EQ(o.vy, 0.0f);
    EXPECT_EQ(o.active, 1);
    EXPECT_EQ(o.state, 1);
    EXPECT_EQ(o.sprite, 26);
    EXPECT_EQ(o.frame, 0);
    EXPECT_EQ(o.colour, colour_table[11]);
    EXPECT_EQ(o.points, 0);
  }
}

TEST_F(GameSetUp, WaveStartPutsLivingColonistsBackOnTheGround) {
  new_game();
  // One seized, one lifted, one carried, one held; one lost altogether.
  const int states[] = {2, 3, 5, 6};
  // These four stay active but are off the ground in various states, so the wave start has to
  // reset their state, height and speed.
  for (int i = 0; i < 4; ++i) {
    game.object_table[i].state = states[i];
    game.object_table[i].y = 120;
    game.object_table[i].vy = 2;
    game.object_table[i].partner = 12 + i;
    game.object_table[i].frame = 2;
  }
  // An inactive colonist with a recognisable x, to show that the wave start passes over it instead
  // of placing it.
  game.object_table[9].active = 0;
  game.object_table[9].x = 777;
  // Wave 3 is not a multiple of four, so it places the living colonists again without reviving the
  // lost one.
  start_wave_number(3);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const ObjectSlot& o = slot(i);
    EXPECT_EQ(o.state, 1);
    EXPECT_EQ(o.y, 222.0f);
    EXPECT_EQ(o.vy, 0.0f);
    EXPECT_GE(o.x, -640.0f);
    EXPECT_LE(o.x, 960.0f);
    EXPECT_LE(std::fabs(o.vx), 0.5f);
    // Kept from before.
    EXPECT_EQ(o.sprite, 26);
    EXPECT_EQ(o.colour, colour_table[11]);
    // Placement writes position, speed and state only. The old partner number and animation frame
    // survive it, so code that reads partner must go by the state first.
    if (i < 4) {
      EXPECT_EQ(o.partner, 12 + i);
      EXPECT_EQ(o.frame, 2);
    }
  }
  EXPECT_EQ(slot(9).active, 0);
  EXPECT_EQ(slot(9).x, 777.0f);

  // The fourth wave brings the lost one back too.
  start_wave_number(4);
  EXPECT_EQ(slot(9).active, 1);
  EXPECT_EQ(slot(9).state, 1);
  EXPECT_EQ(slot(9).y, 222.0f);
}

TEST_F(GameSetUp, WaveStartResetsTheWaveAndLeavesTheGameAlone) {
  new_game();
  game.score = 12340;
  game.lives = 2;
  game.smart_bombs = 1;
  game.next_bonus_score = 20000;
  game.next_harrier = 27;
  game.next_splinter = 61;
  game.next_particle = 44;
  game.debris_timer = 77;
  // Differs from the 2150 that init_game sets, so that the reload of harrier_timer below can only
  // have come from the interval.
  game.harrier_interval = 1000;
  game.harrier_timer = 3;
  game.frame_counter = 900;
  game.ship_destroyed = 1;
  game.death_timer = 120;
  game.ship_x = 200;
  game.ship_y = 60;
  game.ship_facing = -1;
  game.ship_sprite = 5;
  game.ship_frame = 2;
  game.camera_x = 1234.5f;
  game.ship_speed = 4;
  game.bonus_colonists_shown = 7;
  game.key_hit[key::kEnter] = 1;
  // A second, arbitrary key code, to show that the clearing of key hits reaches beyond the fire
  // key.
  game.key_hit[200] = 1;
  game.award_active[2] = 1;
  game.next_award = 3;
  // Puts live particles in the pool for the wave start to clear. It also moves next_particle on
  // from the 44 set above.
  explode_at(100, 100, 3);
  // A live harrier with its fields filled in, left over from the wave before. Starting a wave must
  // empty its slot completely.
  game.object_table[26] = ObjectSlot{1, 1, 1, 1, 1, 1, 23, 1, 0, 0, 1, 1, 200, 1, 1, 1};
  // A non-zero fill, so that the zero pixels checked below prove the playfield was erased.
  std::memset(game.frame_buffer, 9, sizeof game.frame_buffer);

  start_wave_number(2);

  EXPECT_EQ(game.score, 12340);
  EXPECT_EQ(game.lives, 2);
  EXPECT_EQ(game.smart_bombs, 1);
  EXPECT_EQ(game.next_bonus_score, 20000);
  EXPECT_EQ(game.next_harrier, 27);
  EXPECT_EQ(game.next_splinter, 61);
  // The explosion took 8 entries, 44 + 8 = 52. The wave start empties the particles but does not
  // rewind the index.
  EXPECT_EQ(game.next_particle, 52);
  EXPECT_EQ(game.debris_timer, 77);

  // Reloaded from harrier_interval, which itself keeps the value the game has reached.
  EXPECT_EQ(game.harrier_timer, 1000);
  EXPECT_EQ(game.frame_counter, 0);
  EXPECT_EQ(game.ship_destroyed, 0);
  EXPECT_EQ(game.death_timer, 0);
  EXPECT_EQ(game.ship_x, 40.0f);
  EXPECT_EQ(game.ship_y, 100.0f);
  EXPECT_EQ(game.ship_facing, 1);
  EXPECT_EQ(game.ship_sprite, 2);
  EXPECT_EQ(game.ship_frame, 0);
  EXPECT_EQ(game.camera_x, 0.0f);
  EXPECT_EQ(game.ship_speed, 0.0f);
  EXPECT_EQ(game.bonus_colonists_shown, 0);
  EXPECT_EQ(game.key_hit[key::kEnter], 0);
  EXPECT_EQ(game.key_hit[200], 0);
  EXPECT_EQ(game.award_active[2], 0);
  EXPECT_EQ(game.next_award, 0);
  EXPECT_EQ(game.shot_active[5], 0);
  for (int i = 0; i < kParticleSlots; ++i) EXPECT_EQ(game.particle_active[i], 0) << i;
  EXPECT_TRUE(is_cleared(slot(26)));
  // The playfield is cleared; the scanner divider is drawn again.
  EXPECT_EQ(game.frame_buffer[10 * kScreenWidth + 10], 0);
  EXPECT_EQ(game.frame_buffer[50 * kScreenWidth + 10], colour_table[1]);
  EXPECT_EQ(game.frame_buffer[200 * kScreenWidth + 300], 0);
}

TEST_F(GameSetUp, NewGameStartsOverWhateverTheGameWasDoing) {
  new_game();
  game.wave = 7;
  game.paused = 1;
  game.message_active = 1;
  game.game_frozen = 1;
  game.wave_end_timer = 2;
  game.planet_intact = 0;
  game.planet_flash_timer = 40;
  game.score = 5000;
  game.lives = 0;
  game.smart_bombs = 0;
  game.next_bonus_score = 30000;
  game.next_harrier = 28;
  game.next_splinter = 66;
  game.hyperspace_timer = 12;
  game.siren_timer = 9;
  game.debris_timer = 999;
  game.next_particle = 13;
  // The first new_game sounded the same chord. Emptying both voices makes sure that the notes
  // checked below come from the second call.
  on_audio_thread([] {
    synth.voices[1] = SynthVoice{};
    synth.voices[2] = SynthVoice{};
  });

  new_game();

  EXPECT_EQ(game.wave, 1);
  EXPECT_EQ(game.paused, 0);
  EXPECT_EQ(game.message_active, 0);
  EXPECT_EQ(game.game_frozen, 0);
  EXPECT_EQ(game.wave_end_timer, 0);
  EXPECT_EQ(game.planet_intact, 1);
  EXPECT_EQ(game.planet_flash_timer, 0);
  EXPECT_EQ(game.score, 0);
  EXPECT_EQ(game.lives, 3);
  EXPECT_EQ(game.smart_bombs, 3);
  EXPECT_EQ(game.next_bonus_score, 10000);
  EXPECT_EQ(game.next_harrier, 25);
  EXPECT_EQ(game.next_splinter, 50);
  EXPECT_EQ(game.hyperspace_timer, 0);
  EXPECT_EQ(game.siren_timer, 0);
  EXPECT_EQ(game.debris_timer, 180);
  // Neither new_game nor the wave it starts resets the particle index; it goes on from where it
  // stood.
  EXPECT_EQ(game.next_particle, 13);
  // The start chord: two square-wave notes a little apart in pitch.
  EXPECT_EQ(synth.voices[1].level, 28);
  EXPECT_EQ(synth.voices[1].frequency, 15.0f);
  EXPECT_EQ(synth.voices[1].duration, 50.0f);
  EXPECT_EQ(synth.voices[2].level, 28);
  EXPECT_EQ(synth.voices[2].frequency, 15.03f);
  EXPECT_EQ(synth.voices[2].duration, 50.0f);
  // The planet is whole again before the first wave is placed: every
  // abductor of a game begun after the planet's destruction is an abductor,
  // none a hunter, and the colonists can be seized again.
  for (int i = 10; i < 25; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(slot(i).state, 1);
    EXPECT_EQ(slot(i).sprite, 8);
    EXPECT_EQ(slot(i).colour, colour_table[10]);
  }

  // Each kind's score is set for every slot, filled or not.
  for (int i = 10; i < 100; ++i) {
    // Slots 50 to 99 get 150 like the abductors. A wave start leaves the slots it does not fill
    // with 0 points, so new_game has to write these scores after it has started the wave; in the
    // other order empty slots such as 36 would read 0 here.
    int points = i >= 25 && i < 30 ? 200 : i >= 30 && i < 40 ? 250 : i >= 40 && i < 50 ? 1000 : 150;
    EXPECT_EQ(slot(i).points, points) << i;
  }
}

TEST_F(GameSetUp, InitGamePreparesTheRun) {
  synth.master_level = 1.0f;
  game.next_particle = 71;
  // Marks the whole table as in use, so that the check for cleared slots below cannot pass by
  // luck.
  for (int i = 0; i < kObjectSlots; ++i) game.object_table[i].active = 1;
  std::memset(game.frame_buffer, 5, sizeof game.frame_buffer);
  init_game();

  EXPECT_EQ(synth.master_level, 4.0f);
  EXPECT_EQ(game.score_colour, colour_table[15]);
  EXPECT_EQ(game.score_colour_index, 0);
  for (int i = 0; i < kObjectSlots; ++i) EXPECT_TRUE(is_cleared(slot(i))) << i;
  for (int s = 0; s < kSpriteCount; ++s) {
    // Sprites 20 to 25 get rows 1 to 6, all others 0 to 8.
    bool short_sprite = s >= 20 && s <= 25;
    EXPECT_EQ(game.sprite_top_row[s], short_sprite ? 1 : 0) << s;
    EXPECT_EQ(game.sprite_bottom_row[s], short_sprite ? 6 : 8) << s;
  }
  EXPECT_EQ(game.frame_buffer[0], 0);
  EXPECT_EQ(game.frame_buffer[kFrameBufferSize - 1], 0);
  // Here the timer is 999, while new_game sets it to 180; the two starting values differ and both
  // are checked.
  EXPECT_EQ(game.debris_timer, 999);
  EXPECT_EQ(game.abductor_lift_speed, -0.2f);
  EXPECT_EQ(game.planet_intact, 1);
  EXPECT_EQ(game.ground_colour, colour_table[4]);
  EXPECT_EQ(game.harrier_interval, 2150);
  EXPECT_EQ(game.harrier_timer, 2150);
  EXPECT_EQ(game.next_harrier, 25);
  EXPECT_EQ(game.next_splinter, 50);
  EXPECT_EQ(game.wave, 1);
  EXPECT_EQ(game.next_particle, 71);
}

TEST_F(GameSetUp, LaserGapsLeaveOutColumnsAboveNinetyFivePercent) {
  uint32_t start = game.random_state;
  init_game();
  int gaps = 0;
  for (int c = 0; c < kScreenWidth; ++c) gaps += game.laser_gap[c] == 0;
  // About one column in twenty, for the fixed start of the stream.
  EXPECT_GT(gaps, 5);
  EXPECT_LT(gaps, 35);
  // One draw per column, left to right.
  game.random_state = start;
  // Repeats the draws from the saved state, which matches only if the gaps take the first draws of
  // init_game. The comparison is strict: exactly 0.95 would keep the column.
  for (int c = 0; c < kScreenWidth; ++c) EXPECT_EQ(game.laser_gap[c], random_unit() > 0.95 ? 0 : 1) << c;
}

TEST_F(GameSetUp, ClearAwardsEmptiesThePool) {
  for (int i = 0; i < kAwardSlots; ++i) game.award_active[i] = 1;
  game.next_award = 4;
  game.award_x[1] = 33;
  clear_awards();
  for (int i = 0; i < kAwardSlots; ++i) EXPECT_EQ(game.award_active[i], 0);
  EXPECT_EQ(game.next_award, 0);
  // Clearing frees the entries and rewinds the index but leaves old coordinates in place, so an
  // award's position means something only while its active flag is set.
  EXPECT_EQ(game.award_x[1], 33.0f);
}
