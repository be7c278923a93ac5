/*
 * Drives the laser ring through update_lasers, draw_lasers and clear_lasers, and checks the global
 * game state, the frame buffer and the noise voice. One update moves the live beams, then turns a
 * latched Enter press into a shot, so a new beam stays at the nose until the next update. Drawing
 * works out its columns afresh from the beam's head and the ship's present position, so an erase
 * has to come before either moves. Tests that loop over cases call SetUp again to start each one
 * from a clean state.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gfx/frame.h"
#include "gfx/frame_buffer.h"
#include "ship/ship_fixture.h"
#include "sound/synth.h"
#include "state/random.h"
#include "support/number_rule.h"
#include "world/lasers.h"

namespace {

class Lasers : public ShipAtStart {
 protected:
  void SetUp() override {
    ShipAtStart::SetUp();
    // A 1 lets a column be drawn and a 0 leaves it out, so beams are solid unless a test opens
    // gaps itself.
    for (int& gap : game.laser_gap) gap = 1;
  }
  // Moves a beam from column 8 to exactly 0, the last live position. A failed ASSERT here leaves
  // only this helper; the calling test goes on.
  static void place_beam_at_left_edge() {
    game.ship_x = 40.0f;
    game.laser_active[5] = 1;
    game.laser_x[5] = 8;
    game.laser_y[5] = 80;
    game.laser_dx[5] = -8;
    update_lasers();
    ASSERT_EQ(game.laser_active[5], 1);
    ASSERT_EQ(game.laser_x[5], 0);
  }
  // One shot and one update, which also moves beams already live. ship_y is left alone, so tests
  // that look at row 106 rely on the fixture's start height.
  static void fire_from(float ship_x, int facing) {
    game.ship_x = ship_x;
    game.ship_facing = facing;
    press(key::kEnter);
    update_lasers();
  }
};

// Facing right the head is ship_x + 16, facing left ship_x itself, both truncated: 50 gives 66 and
// 120.5 gives 120. The row is ship_y + 6.
TEST_F(Lasers, ABeamStartsAtTheNoseAndMovesFromTheNextFrame) {
  struct Case {
    float ship_x, ship_y;
    int facing;
    int head, row, dx;
  };
  const Case cases[] = {
      {50.0f, 100.0f, 1, 66, 106, 8},
      {240.0f, 100.0f, -1, 240, 106, -8},
      {40.0f, 50.7f, 1, 56, 56, 8},  // the row is truncated
      {120.5f, 229.0f, -1, 120, 235, -8},
      // 60 - 2^-18 + 6 truncated in double is 65; in float the sum would
      // round to 66.
      {50.0f, 0x1.dffffep+5f, 1, 66, 65, 8},
  };
  for (const Case& c : cases) {
    SetUp();
    game.ship_y = c.ship_y;
    // Compared as a difference, so the shots of earlier cases do not count.
    int locks = fake.locks_taken;
    fire_from(c.ship_x, c.facing);
    EXPECT_EQ(game.key_hit[key::kEnter], 0);
    EXPECT_EQ(game.laser_active[0], 1);
    EXPECT_EQ(game.laser_x[0], c.head) << c.ship_x;
    EXPECT_EQ(game.laser_y[0], c.row) << c.ship_y;
    EXPECT_EQ(game.laser_dx[0], c.dx);
    EXPECT_EQ(game.next_laser, 1);
    EXPECT_EQ(fake.locks_taken - locks, 1) << "the shot's sound is one update";
    update_lasers();
    EXPECT_EQ(game.laser_x[0], c.head + c.dx);
  }
}

// Eight slots are filled in order and the ninth shot takes slot 0 though its beam is still live.
// Slot 1 was fired second and has moved on the seven later updates, to 122.
TEST_F(Lasers, TheNinthShotInARowReusesSlotZero) {
  for (int shot = 0; shot < 9; ++shot) fire_from(50.0f, 1);
  for (int i = 0; i < kLaserSlots; ++i) EXPECT_EQ(game.laser_active[i], 1) << i;
  EXPECT_EQ(game.laser_x[0], 66) << "the first beam ended wherever it was";
  EXPECT_EQ(game.laser_x[1], 66 + 7 * 8);
  EXPECT_EQ(game.next_laser, 1);
}

TEST_F(Lasers, ABeamDiesWhenItsHeadLeavesColumns0To319) {
  struct Case {
    int head, dx;
    int moves_alive;  // moves after which the beam is still live
  };
  const Case cases[] = {
      {312, 8, 0},    // reaching exactly 320 ends it in the same move
      {8, -8, 1},     // exactly 0 is still live
      {66, 8, 31},    // fired facing right with the ship at 50
      {240, -8, 30},  // fired facing left with the ship at 240
  };
  for (const Case& c : cases) {
    SetUp();
    game.laser_active[3] = 1;
    game.laser_x[3] = c.head;
    game.laser_dx[3] = c.dx;
    game.laser_y[3] = 120;
    // From 66, 31 moves of 8 reach 314 and the next gives 322, which ends the beam; from 240, 30
    // moves reach 0 and the next gives -8.
    for (int m = 0; m < c.moves_alive; ++m) update_lasers();
    EXPECT_EQ(game.laser_active[3], 1) << c.head;
    update_lasers();
    EXPECT_EQ(game.laser_active[3], 0) << c.head;
  }
}

// The press is kept, not used up, while the ship is destroyed. No lock taken means no sound was
// started.
TEST_F(Lasers, NoShotWhileTheShipIsDestroyedAndTheLatchWaits) {
  game.laser_active[2] = 1;
  game.laser_x[2] = 100;
  game.laser_dx[2] = 8;
  game.ship_destroyed = 1;
  press(key::kEnter);
  update_lasers();
  EXPECT_EQ(game.key_hit[key::kEnter], 1);
  EXPECT_EQ(game.laser_active[0], 0);
  EXPECT_EQ(game.laser_x[2], 108) << "live beams go on moving";
  EXPECT_EQ(fake.locks_taken, 0);
}

// Unlike with a destroyed ship, the press is used up here, so it cannot fire later; the ring
// position stays put.
TEST_F(Lasers, NoShotAndNoSoundInHyperspaceAndTheLatchIsSpent) {
  game.hyperspace_timer = 50;
  press(key::kEnter);
  update_lasers();
  EXPECT_EQ(game.key_hit[key::kEnter], 0);
  for (int i = 0; i < kLaserSlots; ++i) EXPECT_EQ(game.laser_active[i], 0);
  EXPECT_EQ(game.next_laser, 0);
  EXPECT_EQ(fake.locks_taken, 0);
}

// Three shots leave next_laser at 3, so the final 0 shows that clearing resets it.
TEST_F(Lasers, ClearingEndsEveryBeamAndRestartsTheRing) {
  for (int shot = 0; shot < 3; ++shot) fire_from(50.0f, 1);
  clear_lasers();
  for (int i = 0; i < kLaserSlots; ++i) EXPECT_EQ(game.laser_active[i], 0);
  EXPECT_EQ(game.next_laser, 0);
}

// The columns of a row that hold the colour.
std::vector<int> lit_columns(int row, uint8_t colour) {
  std::vector<int> columns;
  for (int c = 0; c < kScreenWidth; ++c) {
    if (game.frame_buffer[row * kScreenWidth + c] == colour) columns.push_back(c);
  }
  return columns;
}

// Both ends are included.
std::vector<int> span(int first, int last) {
  std::vector<int> columns;
  for (int c = first; c <= last; ++c) columns.push_back(c);
  return columns;
}

// The ship's centre is ship_x + 8. With the head at 66 and the centre at 58 the midpoint is 62,
// giving columns 62 to 65; at 74 it is 66, giving 66 to 73. The higher end is left out.
TEST_F(Lasers, TheBeamIsDrawnHalfWayBackToTheShipsCentre) {
  constexpr uint8_t kBeam = 0x6D;
  struct Case {
    float ship_x;
    int facing;
    int first_frame_from, first_frame_to, second_from, second_to;
  };
  const Case cases[] = {
      {50.0f, 1, 62, 65, 66, 73},
      {240.0f, -1, 240, 243, 232, 239},
  };
  for (const Case& c : cases) {
    SetUp();
    fire_from(c.ship_x, c.facing);
    draw_lasers(kBeam);
    EXPECT_EQ(lit_columns(106, kBeam), span(c.first_frame_from, c.first_frame_to)) << c.ship_x;
    // Erasing redraws the same columns in the background colour. After the move it would cover 66
    // to 73 and leave 62 to 65 lit.
    draw_lasers(colour_table[0]);
    EXPECT_TRUE(lit_columns(106, kBeam).empty()) << "the erase covers what was drawn";
    update_lasers();
    draw_lasers(kBeam);
    EXPECT_EQ(lit_columns(106, kBeam), span(c.second_from, c.second_to)) << c.ship_x;
  }
}

TEST_F(Lasers, GapColumnsAreLeftOutAndTheTailFollowsTheShip) {
  constexpr uint8_t kBeam = 0x92;
  fire_from(50.0f, 1);
  update_lasers();  // head at 74
  // Gaps belong to screen columns, not to places along the beam, so 68 and 70 stay dark in both
  // draws.
  game.laser_gap[68] = 0;
  game.laser_gap[70] = 0;
  draw_lasers(kBeam);
  EXPECT_EQ(lit_columns(106, kBeam), (std::vector<int>{66, 67, 69, 71, 72, 73}));
  draw_lasers(colour_table[0]);
  // The centre is now 48 and the head still 74, so the tail starts at (74 + 48) / 2 = 61.
  game.ship_x = 40.0f;   // the tail moves with the ship's centre
  game.ship_y = 150.0f;  // the beam keeps its row
  draw_lasers(kBeam);
  EXPECT_EQ(lit_columns(106, kBeam), (std::vector<int>{61, 62, 63, 64, 65, 66, 67, 69, 71, 72, 73}));
}

TEST_F(Lasers, ABeamInGapColumnsOnlyIsInvisibleButLive) {
  constexpr uint8_t kBeam = 0x92;
  fire_from(50.0f, 1);
  // These four columns are the whole beam in its first frame.
  for (int c = 62; c <= 65; ++c) game.laser_gap[c] = 0;
  draw_lasers(kBeam);
  EXPECT_TRUE(lit_columns(106, kBeam).empty());
  EXPECT_EQ(game.laser_active[0], 1);
}

TEST_F(Lasers, ALeftMovingHeadAtColumn0IsDrawnFromColumn0) {
  constexpr uint8_t kBeam = 0x92;
  place_beam_at_left_edge();
  draw_lasers(kBeam);
  // Head 0 and centre 48 meet at 24, which is left out.
  EXPECT_EQ(lit_columns(80, kBeam), span(0, 23));
}

TEST_F(Lasers, TheShotSoundsOnTheNoiseVoice) {
  // Stale values show that the shot overwrites the voice. Voices change only under the audio lock,
  // so the test's own writes take it too.
  on_audio_thread([] {
    synth.voices[0].level = 3;
    synth.voices[0].frequency = 999.0f;
  });
  fire_from(50.0f, 1);
  const SynthVoice& noise = synth.voices[0];
  EXPECT_EQ(noise.level, 20 * 4) << "level 20 at the master level 4";
  EXPECT_EQ(noise.frequency, 200.0f);
  EXPECT_EQ(noise.duration, 15.0f);
  // The master level scales decay as well as level; frequency, duration and slide pass unscaled.
  EXPECT_EQ(noise.decay, 6.0f * 4);
  EXPECT_EQ(noise.slide, -50.0f);
}

TEST_F(Lasers, TheColourIsOneRawDrawPerFrame) {
  bool seen[256] = {};
  for (int frame = 0; frame < 4000; ++frame) {
    uint32_t before = game.random_state;
    update_lasers();
    uint8_t colour = game.laser_colour;
    seen[colour] = true;
    uint32_t after = game.random_state;
    // Rewinds the generator and repeats the draw by hand. Ending in the same state proves the
    // update drew once, and lets the next frame carry on the sequence.
    game.random_state = before;
    double unit = unit_of_draw(random_int());
    EXPECT_EQ(game.random_state, after) << "exactly one draw";
    // Truncated: a draw of 16384 gives about 127.5 and so colour 127, while 255 needs the top
    // draw, 32767.
    EXPECT_EQ(colour, static_cast<int>(unit * 255));
  }
  int distinct = 0;
  for (bool s : seen) distinct += s;
  EXPECT_GT(distinct, 200) << "the whole palette, not colour_table";
}

}  // namespace
