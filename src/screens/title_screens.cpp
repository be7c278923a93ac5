#include "screens/title_screens.h"

#include <cstring>

#include "gfx/frame_buffer.h"
#include "gfx/text.h"
#include "input/poll.h"
#include "platform/keys.h"
#include "platform/timing.h"
#include "state/game_state.h"

namespace {

constexpr int kTitleTop = 8;  // pixel row of text row 1
constexpr int kTitleRows = 8;
// The red band stops one row short of the doubled title.
// Kept as the game has always played.
constexpr int kBandRows = 15;
constexpr int kBlinkPeriod = 10;
constexpr int kBlinkShown = 5;  // counter values below this show the prompt
constexpr uint32_t kBlinkStepMs = 100;

uint8_t* row(int y) { return &game.frame_buffer[y * kScreenWidth]; }

void replace_in_rows(int first, int count, bool (*match)(uint8_t), uint8_t colour) {
  for (int y = first; y < first + count; ++y) {
    uint8_t* r = row(y);
    for (int x = 0; x < kScreenWidth; ++x) {
      if (match(r[x])) r[x] = colour;
    }
  }
}

void draw_title() {
  set_text_cursor(14, 1);
  draw_text("ZENTHARAX");
  replace_in_rows(
      kTitleTop, kTitleRows, [](uint8_t p) { return p != 0; }, colour_table[14]);
  // Double height, bottom row first, so no row is overwritten before it is copied.
  for (int i = 2 * kTitleRows - 1; i >= 0; --i) {
    std::memmove(row(kTitleTop + i), row(kTitleTop + i / 2), kScreenWidth);
  }
  replace_in_rows(
      kTitleTop, kBandRows, [](uint8_t p) { return p == 0; }, colour_table[4]);
}

void draw_key_list() {
  struct KeyLine {
    int row;
    const char* text;
  };
  // The leading spaces line every dash up in column 17.
  static constexpr KeyLine kKeyLines[] = {
      {5, "KEYS:"},
      {8, "       A - UP"},
      {9, "       Z - DOWN"},
      {11, "   SPACE - REVERSE"},
      {13, "   SHIFT - THRUST"},
      {14, "  RETURN - FIRE"},
      {16, "     TAB - SMART BOMB"},
      {17, "       H - HYPERSPACE"},
  };
  for (const KeyLine& line : kKeyLines) {
    set_text_cursor(8, line.row);
    draw_text(line.text);
  }
}

}  // namespace

void start_screen() {
  clear_frame();
  set_text_cursor(3, 14);
  draw_text("Press <Enter> to go full screen");
  set_text_cursor(3, 15);
  draw_text("Press <Esc> to quit");
  set_text_cursor(3, 16);
  draw_text("Press <c> to continue windowed");

  int* hit = game.key_hit;
  hit[key::kEscape] = hit[key::kEnter] = hit[key::kC] = 0;
  while (!hit[key::kEscape] && !hit[key::kEnter] && !hit[key::kC]) {
    present_or_flash();
    poll_input();
  }
  if (hit[key::kEnter]) {
    // Full screen through the F1 key's own path.
    hit[key::kF1] = 1;
    poll_input();
  }
  // The latch that ended the loop stays set: an Escape latch ends the title
  // screen at once too.
}

void title_screen() {
  clear_frame();
  draw_title();
  draw_key_list();

  // A Space pressed during the intro or on the start screen does not count.
  game.key_hit[key::kSpace] = 0;
  int blink = 0;
  while (!game.key_hit[key::kSpace] && !game.key_hit[key::kEscape]) {
    blink += 1;
    if (blink >= kBlinkPeriod) blink = 0;
    set_text_cursor(6, 21);
    draw_text(blink < kBlinkShown ? "Press SPACE BAR to continue" : "                           ");
    wait_ms(kBlinkStepMs);
    present_or_flash();
    poll_input();
  }
}
