// The ship at its start place, as a new game or a new life leaves it, with
// helpers to fly it frame by frame.
#pragma once

#include "platform/keys.h"
#include "ship/ship.h"
#include "state/game_state.h"
#include "support/fresh_game.h"

class ShipAtStart : public FreshGame {
 protected:
  void SetUp() override {
    FreshGame::SetUp();
    game.ship_x = 40.0f;
    game.ship_y = 100.0f;
    game.ship_facing = 1;
    game.ship_sprite = 2;
    game.ship_frame = 0;
    game.ship_speed = 0.0f;
    game.camera_x = 0.0f;
  }

  static void hold(int scancode, bool down = true) { game.key_down[scancode] = down ? 1 : 0; }
  static void press(int scancode) { game.key_hit[scancode] = 1; }
  static void fly(int frames) {
    for (int i = 0; i < frames; ++i) update_ship();
  }
};
