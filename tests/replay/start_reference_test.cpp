// The reference a kept game's start state is packed against: every copy of
// the game must make the same one, whatever it is doing, and it must hold
// what every game holds, or the difference packs no smaller than the state.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "enemies/setup.h"
#include "replay/start_reference.h"
#include "replay/state_bytes.h"
#include "state/random.h"
#include "support/fresh_game.h"

namespace {

using StartReferenceTest = FreshGame;

TEST_F(StartReferenceTest, HoldsWhatEveryGameIsGivenAndNothingOfThePlayInProgress) {
  StartReference before;
  ASSERT_FALSE(make_start_reference(before));
  init_game();
  new_game();
  // A game under way: the stream drawn from, its sheet and ground drawn over.
  for (int i = 0; i < 100; ++i) random_int();
  game.sprite_sheet[17] ^= 0xff;
  game.terrain_height[3] = 70;
  StartReference during;
  ASSERT_FALSE(make_start_reference(during));
  EXPECT_EQ(during.bytes, before.bytes);
  EXPECT_EQ(during.print, before.print);

  // What init_game gives every game from the data files and the planet.
  game.sprite_sheet[17] ^= 0xff;
  init_game();
  auto reference = std::make_unique<GameState>();
  ASSERT_TRUE(state_from_bytes(before.bytes, *reference));
  EXPECT_TRUE(std::equal(std::begin(game.sprite_sheet), std::end(game.sprite_sheet), reference->sprite_sheet));
  EXPECT_TRUE(std::equal(std::begin(game.font_glyphs), std::end(game.font_glyphs), reference->font_glyphs));
  EXPECT_TRUE(std::equal(std::begin(game.terrain_height), std::end(game.terrain_height), reference->terrain_height));
  EXPECT_TRUE(std::equal(std::begin(game.terrain_line), std::end(game.terrain_line), reference->terrain_line));
}

}  // namespace
