// Any bytes as a sprite file: the parser never reads past the text or the
// sheet, reports a line that exists in the file or just after it, and
// stores only colour values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "gfx/frame_buffer.h"
#include "gfx/sprites.h"
#include "state/game_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t sheet[kSpriteCount * kSpriteBytes];
  std::memset(sheet, 0, sizeof sheet);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ParseOutcome outcome = parse_sprite_sheet(text, sheet);
  if (outcome.warning) std::abort();
  if (outcome.error) {
    long lines = 1;
    for (char c : text) lines += c == '\n';
    if (outcome.error->line < 1 || outcome.error->line > lines + 1 || outcome.error->what.empty()) std::abort();
    return 0;
  }
  for (uint8_t pixel : sheet) {
    if (std::memchr(colour_table, pixel, sizeof colour_table) == nullptr) std::abort();
  }
  return 0;
}
