// The end of a wave as the player sees it, in the whole program on the fake
// platform: the surface presented pass by pass shows the end-of-wave message,
// the bonus line and its colonist icons one by one, then the next wave.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/program.h"
#include "gfx/frame_buffer.h"
#include "platform/fake_platform.h"
#include "platform/keys.h"
#include "screens/screen_text.h"
#include "state/game_state.h"

namespace {

using Frame = std::vector<uint8_t>;

constexpr int kStartPoll = 31;  // the intro's 31 polls come first
constexpr int kEndPoll = kStartPoll + 600;

// Passes after the one that starts the message, whose presented surface is
// kept: the surface presented in pass p shows what the passes before it drew,
// and the state then is the one the steps of pass p - 1 left.
const int kLookedAt[] = {2, 55, 56, 100, 101, 151, 152, 153};

struct WaveEndRun {
  FakePlatform fake;
  int message_pass = -1;  // the pass in which the wave end started the message
  int score_then = 0;
  std::map<int, Frame> surfaces;  // by passes after message_pass
  std::map<int, int> waves;
};

// Removes every enemy that keeps the wave going, as if the last one had just
// been shot, once the first wave is in play; then watches.
void watch(int poll, void* context) {
  auto& run = *static_cast<WaveEndRun*>(context);
  if (poll == kStartPoll + 12) {
    for (int s = kFirstAbductor; s < kObjectSlots; ++s) {
      if (s >= kFirstHarrier && s < kFirstMinelayer) continue;  // harriers do not count
      game.object_table[s].active = 0;
      game.object_table[s].spawn_delay = 0;
    }
  }
  if (run.message_pass < 0 && game.message_active) {
    run.message_pass = poll - 1;  // its game steps came after its poll
    run.score_then = game.score;
    run.fake.press(poll + 160, key::kEscape);
  }
  if (run.message_pass < 0) return;
  int after = poll - run.message_pass;
  for (int p : kLookedAt) {
    if (after == p) {
      run.surfaces[p] = run.fake.surface;
      run.waves[p] = game.wave;
    }
  }
}

// The n-th colonist icon (sprite 26) at x = 80 + 12 n, row 100: every opaque
// sheet pixel of its drawn rows is on the surface.
bool icon_shown(const Frame& f, int n) {
  bool any = false;
  for (int r = game.sprite_top_row[26]; r < game.sprite_bottom_row[26]; ++r) {
    for (int c = 0; c < 16; ++c) {
      uint8_t pixel = game.sprite_sheet[26 * kSpriteBytes + r * 16 + c];
      if (pixel == 0) continue;
      any = true;
      if (f[(100 + r) * kScreenWidth + 80 + 12 * n + c] != pixel) return false;
    }
  }
  return any;
}

int icons_shown(const Frame& f) {
  int n = 0;
  while (n < 12 && icon_shown(f, n + 1)) ++n;
  return n;
}

bool row_black(const Frame& f, int text_row, int first_col, int cols) {
  for (int y = text_row * 8; y < text_row * 8 + 8; ++y)
    for (int x = first_col * 8; x < (first_col + cols) * 8; ++x)
      if (f[y * kScreenWidth + x] != 0) return false;
  return true;
}

}  // namespace

TEST(WaveEndInTheProgram, MessageBonusIconsThenTheNextWave) {
  WaveEndRun run;
  run.fake.log_calls = false;
  run.fake.after_poll = watch;
  run.fake.after_poll_context = &run;
  run.fake.tap(kStartPoll + 2, key::kC);      // the start screen: a window
  run.fake.tap(kStartPoll + 6, key::kSpace);  // the title: play
  run.fake.press(kEndPoll, key::kEscape);     // in case the wave never ends
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_program(run.fake), 0);
  testing::internal::GetCapturedStderr();
  ASSERT_GE(run.message_pass, 0) << "no end-of-wave message";
  ASSERT_EQ(run.surfaces.size(), std::size(kLookedAt));
  ASSERT_TRUE(screen_text::font_draws("ATTACK WAVE 1 COMPLETE BONUS X 100"));
  // The enemies go before the steps of the pass of poll kStartPoll + 12
  // (frame 0 of the wave end); the message starts in frame 17. All ten
  // colonists are alive.
  EXPECT_EQ(run.message_pass, kStartPoll + 12 + 17);

  const Frame& first = run.surfaces[2];
  EXPECT_TRUE(screen_text::shows(first.data(), 8, 9, "ATTACK WAVE 1 COMPLETE"));
  EXPECT_TRUE(screen_text::shows(first.data(), 14, 11, "BONUS X 100"));
  EXPECT_EQ(icons_shown(first), 0);

  EXPECT_EQ(icons_shown(run.surfaces[55]), 0);
  EXPECT_EQ(icons_shown(run.surfaces[56]), 1) << "the first icon, at x 92, drawn in the 55th pass";
  EXPECT_EQ(icons_shown(run.surfaces[100]), 9);
  EXPECT_EQ(icons_shown(run.surfaces[101]), 10);
  EXPECT_FALSE(icon_shown(run.surfaces[101], 11));

  // The text goes in the 151st pass; the bonus line and the icons stay until
  // the next wave clears the screen in the 152nd.
  const Frame& blanked = run.surfaces[152];
  EXPECT_TRUE(screen_text::shows(run.surfaces[151].data(), 8, 9, "ATTACK WAVE 1 COMPLETE"));
  EXPECT_TRUE(row_black(blanked, 9, 8, 22));
  EXPECT_TRUE(screen_text::shows(blanked.data(), 14, 11, "BONUS X 100"));
  EXPECT_EQ(icons_shown(blanked), 10);
  EXPECT_EQ(run.waves[152], 1);
  EXPECT_EQ(run.waves[153], 2);

  const Frame& next = run.surfaces[153];
  EXPECT_TRUE(row_black(next, 11, 14, 11));
  EXPECT_EQ(icons_shown(next), 0);
  EXPECT_EQ(game.wave, 2);
  EXPECT_EQ(game.score, run.score_then + 10 * 100);
}
