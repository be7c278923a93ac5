// A sprite sheet made up for drawing tests: every sprite a 16 x 16 block in a
// colour of its own, with a diagonal pattern of transparent pixels, and the
// row limits the game sets (rows 0 to 7, rows 1 to 5 for sprites 20 to 25).
#pragma once

#include <cstdint>

#include "state/game_state.h"

namespace test_sprites {

// Distinct, non-zero and never white, so a sprite pixel is told apart from
// the shots (white) and the background.
inline uint8_t colour_of(int sprite) { return static_cast<uint8_t>(0x20 + sprite); }

inline bool opaque(int row, int col) { return (row + col) % 3 != 0; }

inline void install() {
  for (int s = 0; s < kSpriteCount; ++s) {
    for (int r = 0; r < 16; ++r) {
      for (int c = 0; c < 16; ++c) {
        game.sprite_sheet[s * kSpriteBytes + r * 16 + c] = opaque(r, c) ? colour_of(s) : 0;
      }
    }
    bool short_sprite = s >= 20 && s <= 25;
    game.sprite_top_row[s] = short_sprite ? 1 : 0;
    game.sprite_bottom_row[s] = short_sprite ? 6 : 8;
  }
}

}  // namespace test_sprites
