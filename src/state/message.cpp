#include "state/message.h"

#include <algorithm>
#include <cstring>

#include "state/game_state.h"

// A message is one text line: anything past the line's 40 cells is dropped
// here, so message_text never overflows and the text never wraps.
void show_message(const char* text, int32_t kind, int32_t frames) {
  game.message_active = 1;
  game.message_timer = frames;
  game.message_kind = kind;
  size_t length = std::min(std::strlen(text), static_cast<size_t>(kTextColumns));
  std::memcpy(game.message_text, text, length);
  game.message_text[length] = '\0';
}
