/*
 * Checks the pause text and the timed messages by reading pixels and fields of the global game
 * state after set numbers of passes. toggle_pause and show_message start things, and
 * update_message, called once a pass, then counts down, draws, adds the bonus and sets
 * game_frozen. The tests share that state through a fixture that installs test sprites and a test
 * font, so that glyphs and icons can be recognised in the frame buffer. Pass numbers start at 1,
 * and the exact pass of a change is part of what is checked.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/frame.h"
#include "gfx/test_sprites.h"
#include "screens/messages.h"
#include "screens/screen_text.h"
#include "state/message.h"
#include "support/fresh_game.h"

namespace {

using screen_text::shows;

// The pixel row of the icons' top line, inside text row 12 (pixels 96 to 103).
constexpr int kIconRow = 100;
const std::string k22Spaces(22, ' ');

class Messages : public FreshGame {
 protected:
  void SetUp() override {
    FreshGame::SetUp();
    test_sprites::install();
    screen_text::install_test_font();
  }

  // The first ten objects are the colonists. Those from count on are switched off, so a second
  // call can also lower the number.
  static void place_colonists(int count) {
    for (int i = 0; i < 10; ++i) game.object_table[i].active = i < count;
  }

  // The colonist icon n of the bonus count is on screen: its sheet pixel
  // (0, 4), which neither of its neighbours 12 columns away covers.
  static bool icon_shown(int n) {
    // Icon 1 starts at column 92 and is sampled at 96; icon 2 starts only at 104.
    return game.frame_buffer[kIconRow * kScreenWidth + 80 + 12 * n + 4] == test_sprites::colour_of(26);
  }

  // Counts from icon 1 up to the first gap, so an icon beyond a gap is not seen. The limit of 12
  // is above the ten colonists, which lets surplus icons show up in the count.
  static int icons_shown() {
    int n = 0;
    while (n < 12 && icon_shown(n + 1)) ++n;
    return n;
  }
};

TEST_F(Messages, PauseShowsAndBlanksItsTextOnceAndFreezes) {
  toggle_pause();
  EXPECT_EQ(game.paused, 1);
  EXPECT_TRUE(shows(16, 20, "PAUSED"));
  // The text changes at once with toggle_pause, but game_frozen follows only in the next
  // update_message.
  update_message();
  EXPECT_EQ(game.game_frozen, 1);

  toggle_pause();
  EXPECT_EQ(game.paused, 0);
  EXPECT_TRUE(shows(16, 20, "      "));
  update_message();
  EXPECT_EQ(game.game_frozen, 0);
  for (int i = 0; i < kFrameBufferSize; ++i) ASSERT_EQ(game.frame_buffer[i], 0) << i;
}

TEST_F(Messages, PauseTextIsNotRedrawnUnderAFrozenObject) {
  game.object_table[10].active = 1;
  game.object_table[10].x = 130.0f;  // over "PAUSED", pixels 128 to 175 of rows 160 to 167
  game.object_table[10].y = 158.0f;
  game.object_table[10].sprite = 8;
  toggle_pause();
  // Copied before the object is first drawn, so it holds the whole text.
  const std::vector<uint8_t> paused_text(game.frame_buffer, game.frame_buffer + kFrameBufferSize);
  for (int pass = 0; pass < 3; ++pass) {
    draw_frame();
    erase_frame();
    update_message();
  }
  // Black wherever the sprite is opaque, the glyphs untouched elsewhere.
  int holes = 0;
  for (int y = 160; y < 168; ++y) {
    for (int x = 128; x < 176; ++x) {
      // Sprite row and column of this pixel. With the object at (130, 158) the two overlap in
      // columns 130 to 145 and rows 160 to 165.
      int r = y - 158, c = x - 130;
      bool under = r < 8 && c >= 0 && c < 16 && test_sprites::opaque(r, c);
      uint8_t was = paused_text[y * kScreenWidth + x];
      EXPECT_EQ(game.frame_buffer[y * kScreenWidth + x], under ? 0 : was) << x << ", " << y;
      holes += under && was != 0;
    }
  }
  // Without a lit text pixel under the sprite, the comparison above would pass even if the text
  // were redrawn.
  EXPECT_GT(holes, 0);
}

// One end-of-wave message run to its end, pass by pass, as the main loop runs it.
struct BonusRun {
  std::vector<int> new_icon_passes;  // passes in which the count grew
  std::vector<int> frozen;           // game_frozen of every pass
  int end_pass = 0;                  // the pass in which the message went away
};

// Pass 1 is the first update after show_message. A pause or resume is toggled before the update of
// its pass, and -1 matches no pass. A new icon is recognised by the score growing, so the wave
// must not be 0.
BonusRun run_bonus_message(const char* text, int passes, int pause_at = -1, int resume_at = -1) {
  BonusRun run;
  show_message(text, kEndOfWaveMessage, 150);
  for (int pass = 1; pass <= passes; ++pass) {
    if (pass == pause_at || pass == resume_at) toggle_pause();
    int score = game.score;
    // Taken before the update, so that only the pass in which the message ends sets end_pass; it
    // stays 0 if the message outlasts the run.
    bool was_active = game.message_active;
    update_message();
    if (game.score != score) run.new_icon_passes.push_back(pass);
    if (was_active && !game.message_active) run.end_pass = pass;
    run.frozen.push_back(game.game_frozen);
  }
  return run;
}

TEST_F(Messages, EndOfWaveMessageCountsTheColonistsOneIconEvery5Passes) {
  game.wave = 3;
  place_colonists(7);
  BonusRun run = run_bonus_message("ATTACK WAVE 3 COMPLETE", 152);
  // Icon n comes in pass 50 + 5n: the first in 55, the seventh in 85.
  EXPECT_EQ(run.new_icon_passes, (std::vector<int>{55, 60, 65, 70, 75, 80, 85}));
  EXPECT_EQ(game.score, 7 * 3 * 100);
  EXPECT_EQ(game.bonus_colonists_shown, 7);
  // Frozen from the first pass through the one that ends the message.
  EXPECT_EQ(run.end_pass, 151);
  // Index 0 is pass 1, so these are passes 1 to 151. The run has one pass more, index 151, to see
  // the game released.
  EXPECT_EQ(std::vector<int>(run.frozen.begin(), run.frozen.begin() + 151), std::vector<int>(151, 1));
  EXPECT_EQ(run.frozen[151], 0);
  // The text went, the bonus line and the icons at 92, 104, ... stay.
  EXPECT_TRUE(shows(8, 9, k22Spaces));
  EXPECT_TRUE(shows(14, 11, "BONUS X 300"));
  EXPECT_EQ(icons_shown(), 7);
  EXPECT_FALSE(icon_shown(8));
}

TEST_F(Messages, TextIsCentredOnRow9AndTheBonusLineOnRow11) {
  game.wave = 3;
  place_colonists(4);
  show_message("ATTACK WAVE 3 COMPLETE", kEndOfWaveMessage, 150);
  update_message();
  EXPECT_TRUE(shows(8, 9, "ATTACK WAVE 3 COMPLETE"));
  EXPECT_TRUE(shows(14, 11, "BONUS X 300"));
  EXPECT_EQ(icons_shown(), 0);
  for (int pass = 2; pass <= 54; ++pass) update_message();
  EXPECT_EQ(icons_shown(), 0) << "not before the 55th pass";
  update_message();
  EXPECT_EQ(icons_shown(), 1);
}

struct BonusCase {
  int wave;
  int colonists;
  const char* bonus_line;
  int last_icon_pass;  // 0: none
};

TEST_F(Messages, BonusIsColonistsTimesWaveTimes100) {
  const BonusCase cases[] = {
      {1, 10, "BONUS X 100", 100},
      {3, 1, "BONUS X 300", 55},
      {12, 5, "BONUS X 1200", 75},
      {4, 0, "BONUS X 400", 0},
  };
  for (const BonusCase& c : cases) {
    // A new state clears the score, message and frame of the case before; the sprites and font are
    // then installed again.
    game = GameState{};
    test_sprites::install();
    screen_text::install_test_font();
    game.wave = c.wave;
    place_colonists(c.colonists);
    // The text says wave 9 in each case, so a bonus taken from the text instead of game.wave would
    // fail.
    BonusRun run = run_bonus_message("ATTACK WAVE 9 COMPLETE", 152);
    SCOPED_TRACE(testing::Message() << "wave " << c.wave << ", " << c.colonists << " colonists");
    EXPECT_EQ(game.score, c.colonists * c.wave * 100);
    EXPECT_EQ(static_cast<int>(run.new_icon_passes.size()), c.colonists);
    EXPECT_EQ(run.new_icon_passes.empty() ? 0 : run.new_icon_passes.back(), c.last_icon_pass);
    // The bonus line starts at cell 14 even with the longer 1200; unlike the message, it is not
    // centred anew.
    EXPECT_TRUE(shows(14, 11, c.bonus_line));
    EXPECT_EQ(icons_shown(), c.colonists);
    EXPECT_FALSE(icon_shown(0));  // the count starts at 92
  }
}

TEST_F(Messages, PauseHoldsTheCountdownAndTheBonusUntilTheSecondP) {
  game.wave = 2;
  place_colonists(6);
  // Paused in pass 57 (one icon counted) for 40 passes.
  BonusRun run = run_bonus_message("ATTACK WAVE 2 COMPLETE", 200, 57, 97);
  // Passes 57 to 96 do not count, so what follows comes 40 later: the second icon in 100 instead
  // of 60, the end in 191 instead of 151.
  EXPECT_EQ(run.new_icon_passes, (std::vector<int>{55, 100, 105, 110, 115, 120}));
  EXPECT_EQ(game.score, 6 * 2 * 100);
  EXPECT_EQ(run.end_pass, 191);
  EXPECT_EQ(run.frozen[190], 1);
  EXPECT_EQ(run.frozen[191], 0);
}

TEST_F(Messages, OtherKindsShowTheTextAlone) {
  place_colonists(10);
  show_message("HELLO", 0, 120);
  // 100 passes would be enough for all ten icons of an end-of-wave message, and are fewer than the
  // 120 of this one, so its text is still up.
  for (int pass = 0; pass < 100; ++pass) update_message();
  EXPECT_TRUE(shows(17, 9, "HELLO"));
  EXPECT_EQ(game.score, 0);
  for (int i = 10 * 8 * kScreenWidth; i < kFrameBufferSize; ++i) ASSERT_EQ(game.frame_buffer[i], 0);
}

TEST_F(Messages, BlankingCoversCells8To29Only) {
  // From wave 10 the text has 23 characters: its last cell, 30, stays.
  show_message("ATTACK WAVE 10 COMPLETE", 1, 2);
  for (int pass = 0; pass < 3; ++pass) update_message();
  EXPECT_EQ(game.message_active, 0);
  EXPECT_TRUE(shows(8, 9, k22Spaces));
  EXPECT_TRUE(shows(30, 9, "E"));
}

struct LongTextCase {
  size_t length;
  int first_cell;
  size_t kept;
};

TEST_F(Messages, LongTextsStayOnTheirLine) {
  // Centred while it fits; from 40 characters on, cells 0 to 39 and no more.
  const LongTextCase cases[] = {{37, 1, 37}, {38, 0, 38}, {39, 0, 39}, {40, 0, 40}, {41, 0, 40}, {300, 0, 40}};
  for (const LongTextCase& c : cases) {
    // Clears the text of the case before, which could otherwise pass for this one's.
    std::memset(game.frame_buffer, 0, sizeof game.frame_buffer);
    std::string text;
    for (size_t i = 0; i < c.length; ++i) text += static_cast<char>('A' + i % 26);
    show_message(text.c_str(), 1, 10);
    // The text is already cut by show_message, before anything is drawn.
    EXPECT_EQ(std::strlen(game.message_text), c.kept);
    update_message();
    SCOPED_TRACE(testing::Message() << c.length << " characters");
    EXPECT_TRUE(shows(c.first_cell, 9, text.substr(0, c.kept)));
    for (int i = 0; i < kFrameBufferSize; ++i) {
      int row = i / kScreenWidth / 8;
      if (row != 9) {
        ASSERT_EQ(game.frame_buffer[i], 0) << "text row " << row;
      }
    }
  }
}

}  // namespace
