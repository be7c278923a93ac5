// Any bytes as a font file: the parser never reads past the text or the
// glyph table, reports a line that exists in the file or just after it
// (a warning only among the 96 glyph lines), keeps codes 0 to 31 blank and
// stores only white or black.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "gfx/text.h"
#include "state/game_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t glyphs[kGlyphCount * kGlyphBytes];
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ParseOutcome outcome = parse_font(text, glyphs);
  long lines = 1;
  for (char c : text) lines += c == '\n';
  if (outcome.error && (outcome.error->line < 1 || outcome.error->line > lines + 1 || outcome.error->what.empty())) {
    std::abort();
  }
  if (outcome.warning && (outcome.warning->line < 1 || outcome.warning->line > 96 || outcome.warning->what.empty())) {
    std::abort();
  }
  if (outcome.error) return 0;
  for (int i = 0; i < kGlyphCount * kGlyphBytes; ++i) {
    if (glyphs[i] != 0 && (glyphs[i] != 0xFF || i < 32 * kGlyphBytes)) std::abort();
  }
  return 0;
}
