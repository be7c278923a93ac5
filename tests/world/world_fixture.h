// A world for collision tests: the ship at its start place, the sprite row
// boxes as the sprite loader sets them, every laser column drawn, and helpers
// to place objects, shots and beams.
#pragma once

#include "ship/ship_fixture.h"

class ShipInWorld : public ShipAtStart {
 protected:
  static constexpr int kAbductorSprite = 8;
  static constexpr int kClusterSprite = 17;
  static constexpr int kSplinterSprite = 20;
  static constexpr int kHarrierSprite = 23;
  static constexpr int kColonistSprite = 26;

  void SetUp() override {
    ShipAtStart::SetUp();
    for (int s = 0; s < kSpriteCount; ++s) {
      bool narrow = s >= 20 && s <= 25;
      game.sprite_top_row[s] = narrow ? 1 : 0;
      game.sprite_bottom_row[s] = narrow ? 6 : 8;
    }
    for (int& gap : game.laser_gap) gap = 1;
    game.lives = 3;
    game.next_bonus_score = 10000;
    game.debris_timer = 999;  // no debris before the first explosion
    game.harrier_interval = 2150;
    game.harrier_timer = 2150;  // no harrier arrives during a test
    game.smart_bombs = 3;
    game.next_splinter = kFirstSplinter;
    game.next_harrier = kFirstHarrier;
  }

  static ObjectSlot& place(int slot, float x, float y, int sprite, int points = 150) {
    ObjectSlot& o = game.object_table[slot];
    o = ObjectSlot{};
    o.active = 1;
    o.x = x;
    o.y = y;
    o.sprite = sprite;
    o.points = points;
    o.colour = 0x1C;
    return o;
  }

  static void place_shot(int shot, float x, float y) {
    game.shot_active[shot] = 1;
    game.shot_x[shot] = x;
    game.shot_y[shot] = y;
    game.shot_timer[shot] = 100;
  }

  static void place_laser(int laser, int head, int row, int dx = 8) {
    game.laser_active[laser] = 1;
    game.laser_x[laser] = head;
    game.laser_y[laser] = row;
    game.laser_dx[laser] = dx;
  }

  // For runs through the main loop: a colonist far off keeps the planet, and
  // an abductor that will not materialise for a long time keeps the wave.
  static void keep_wave_and_planet() {
    game.planet_intact = 1;
    ObjectSlot& colonist = place(0, 1000.0f, 200.0f, kColonistSprite, 0);
    colonist.state = 1;
    ObjectSlot& waiting = place(24, 1000.0f, 51.0f, kAbductorSprite);
    waiting.active = 0;
    waiting.spawn_delay = 5000;
  }

  static int splinters_waiting() {
    int n = 0;
    for (int s = kFirstSplinter; s < kFirstUnusedSlot; ++s) {
      const ObjectSlot& o = game.object_table[s];
      if (!o.active && o.spawn_delay > 0 && o.sprite == kSplinterSprite) ++n;
    }
    return n;
  }
};
