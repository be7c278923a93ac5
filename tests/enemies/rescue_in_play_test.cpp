// A whole abduction and rescue, played through the main loop with keys: an
// abductor seizes a colonist and lifts it, the ship shoots it, flies under
// the falling colonist, catches it and sets it down.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "app/main_loop.h"
#include "enemies/setup.h"
#include "enemies/shots.h"
#include "gfx/frame_buffer.h"
#include "platform/keys.h"
#include "support/fresh_game.h"
#include "world/terrain.h"

namespace {

class RescueInPlay : public FreshGame {
 protected:
  static constexpr int kColonist = 0;
  static constexpr int kAbductor = 10;

  void SetUp() override {
    FreshGame::SetUp();
    init_game();
    new_game();
    fake.log_calls = false;
    // A quiet world: one abductor over one colonist, and a cluster parked
    // out of view so that the wave goes on once the abductor is shot.
    for (int slot = 1; slot < kObjectSlots; ++slot) game.object_table[slot] = ObjectSlot{};
    ObjectSlot& c = game.object_table[kColonist];
    c.x = 120;
    c.vx = 0;
    ObjectSlot& a = game.object_table[kAbductor];
    a.active = 1;
    a.x = 120;
    a.y = 51;
    a.vy = 1;
    a.state = 1;
    a.sprite = 8;
    a.colour = colour_table[10];
    a.points = 150;
    ObjectSlot& parked = game.object_table[45];
    parked.active = 1;
    parked.x = 800;
    parked.y = 120;
    parked.sprite = 17;
    parked.points = 1000;
    parked.wraps_vertically = 1;
    game.harrier_timer = 100000;
  }

  // One pass with exactly these keys held (and Enter tapped if asked).
  void pass(const std::set<int>& keys, bool fire = false) {
    for (int k : held_) {
      if (!keys.contains(k)) fake.release(fake.polls, static_cast<uint8_t>(k));
    }
    for (int k : keys) {
      if (!held_.contains(k)) fake.press(fake.polls, static_cast<uint8_t>(k));
    }
    if (fire) fake.tap(fake.polls, key::kEnter);
    held_ = keys;
    run_pass();
    // The abductor fires now and then; its shots are taken away so that
    // this rescue does not depend on dodging them.
    clear_enemy_shots();
    ++passes_;
  }
  // Climb or dive so that the ship's row approaches `row`.
  static std::set<int> steer_to_row(float row) {
    if (game.ship_y < row - 1) return {key::kZ};
    if (game.ship_y > row + 1) return {key::kA};
    return {};
  }
  static const ObjectSlot& colonist() { return game.object_table[kColonist]; }
  static const ObjectSlot& abductor() { return game.object_table[kAbductor]; }

  std::set<int> held_;
  int passes_ = 0;
};

TEST_F(RescueInPlay, SeizedLiftedShotCaughtAndSetDown) {
  // The abductor comes down, descends onto the colonist and lifts it; it
  // arrives right above it, so it skims and seizes in one frame.
  std::vector<int> abductor_states{abductor().state};
  std::vector<int> colonist_states{colonist().state};
  while (abductor().state != 4 && passes_ < 1000) {
    pass({});
    if (abductor().state != abductor_states.back()) abductor_states.push_back(abductor().state);
    if (colonist().state != colonist_states.back()) colonist_states.push_back(colonist().state);
  }
  EXPECT_EQ(abductor_states, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(colonist_states, (std::vector<int>{1, 2, 3}));
  EXPECT_FLOAT_EQ(colonist().y, abductor().y + 9);

  // Wait for it to rise towards the beam's row (ship row + 6), then fire.
  while (abductor().y > game.ship_y + 9 && passes_ < 2000) pass({});
  // One beam every fourth pass: eight in the ring, so each flies far enough.
  while (abductor().active && passes_ < 2000) pass({}, passes_ % 4 == 0);
  ASSERT_EQ(abductor().active, 0) << "shot at pass " << passes_;
  EXPECT_EQ(game.score, 150);
  EXPECT_EQ(colonist().active, 1);
  pass({});
  EXPECT_EQ(colonist().state, 4) << "falls once its abductor is gone";

  // Fly under it: thrust while it is ahead, keep a few rows above it.
  while (colonist().state == 4 && passes_ < 3000) {
    std::set<int> keys = steer_to_row(colonist().y - 5);
    if (colonist().x - game.ship_x > 4) keys.insert(key::kRightShift);
    pass(keys);
  }
  ASSERT_EQ(colonist().state, 5) << "caught at pass " << passes_;
  EXPECT_EQ(colonist().active, 1);
  EXPECT_EQ(game.score, 150 + 500);
  EXPECT_EQ(game.award_sprite[0], 32);
  EXPECT_EQ(game.award_active[0], 1);

  // Carried along, then set down by diving until it is below the ground.
  while (colonist().state == 5 && passes_ < 4000) {
    pass({key::kZ});
    if (colonist().state == 5) {
      EXPECT_FLOAT_EQ(colonist().x, game.ship_x - 2);
      EXPECT_FLOAT_EQ(colonist().y, game.ship_y + 9);
    }
  }
  ASSERT_EQ(colonist().state, 1);
  EXPECT_EQ(game.score, 150 + 500 + 500);
  EXPECT_EQ(game.award_active[1], 1);
  // The set-down's notes: tone 1 on voice 1.
  EXPECT_EQ(game.award_pitch_base, 20.0f);
  for (int n = 0; n < 10; ++n) pass({});
  EXPECT_TRUE(synth.voices[1].frequency == 24.0f || synth.voices[1].frequency == 16.0f);
  // Walking on the ground again, and alive.
  int column = static_cast<int>(game.camera_x) + static_cast<int>(colonist().x) + 7;
  EXPECT_EQ(colonist().y, terrain_height_at(column) + 4);
  EXPECT_EQ(colonist().active, 1);
  EXPECT_EQ(game.ship_destroyed, 0);
  EXPECT_EQ(game.lives, 3);
}

}  // namespace
