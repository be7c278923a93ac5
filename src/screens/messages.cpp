#include "screens/messages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "enemies/wave_end.h"
#include "gfx/sprites.h"
#include "gfx/text.h"
#include "state/game_state.h"
#include "state/message.h"
#include "state/object_names.h"

namespace {

constexpr int kMessageRow = 9;
constexpr int kBonusRow = 11;

}  // namespace

void toggle_pause() {
  game.paused = 1 - game.paused;
  // Drawn once here, not every pass; six spaces blank the same cells.
  set_text_cursor(16, 20);
  draw_text(game.paused ? "PAUSED" : "      ");
}

void update_message() {
  game.game_frozen = (game.paused || game.message_active) ? 1 : 0;
  if (!game.message_active) return;

  if (game.message_timer <= 0) {
    game.message_active = 0;
    // Only cells 8 to 29 are blanked: a longer text keeps its outer cells,
    // and the bonus line and icons stay, until the next wave clears the frame.
    // Kept as the game has always played.
    set_text_cursor(8, kMessageRow);
    draw_text("                      ");
    return;
  }

  if (!game.paused) game.message_timer -= 1;  // a pause holds the message
  // Centred; a text too long to centre on the line starts at its first cell.
  int length = static_cast<int>(std::strlen(game.message_text));
  set_text_cursor(std::max(0, 19 - length / 2), kMessageRow);
  draw_text(game.message_text);

  if (game.message_kind != kEndOfWaveMessage) return;
  set_text_cursor(14, kBonusRow);
  std::snprintf(game.format_buffer, sizeof game.format_buffer, "BONUS X %i00", game.wave);
  draw_text(game.format_buffer);
  // One more icon every 5 passes once the timer is below 100; nothing erases
  // them, so they build up into a row.
  int shown = std::clamp((100 - game.message_timer) / 5, 0, std::max(0, count_colonists()));
  if (shown > 0) draw_sprite(sprite::kColonist, 80 + 12 * shown, 100);
  if (shown != game.bonus_colonists_shown) game.score += 100 * game.wave;
  game.bonus_colonists_shown = shown;
}
