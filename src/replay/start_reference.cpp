/*
 * Builds the reference by filling a fresh state from the sprite file, the font file and the
 * terrain generator, then serialising and hashing it. The first file that fails ends the work,
 * before the caller's reference is touched.
 */
#include "replay/start_reference.h"

#include <memory>

#include "gfx/data_files.h"
#include "gfx/sprites.h"
#include "gfx/text.h"
#include "replay/state_bytes.h"
#include "replay/state_hash.h"
#include "state/game_state.h"
#include "world/terrain.h"

namespace {

// One data file parsed into its place in the state.
std::optional<std::string> read_into(const char* name, KeptDataFile::Parser parse, uint8_t* into,
                                     const std::vector<std::string>& dirs) {
  DataFile file;
  if (auto error = read_data_file(name, dirs, file)) return located(file.path, *error);
  ParseOutcome outcome = parse(file.text, into);
  if (outcome.error) return located(file.path, *outcome.error);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> make_start_reference(StartReference& reference) {
  auto state = std::make_unique<GameState>();
  std::vector<std::string> dirs = data_search_dirs();
  if (auto why = read_into(kSpriteFile, parse_sprite_sheet, state->sprite_sheet, dirs)) return why;
  if (auto why = read_into(kFontFile, parse_font, state->font_glyphs, dirs)) return why;
  generate_terrain(*state);
  reference.bytes = state_bytes(*state);
  // Taken over the serialised bytes, not the state's memory, so padding and byte order cannot
  // alter it.
  reference.print = hash_bytes(reference.bytes.data(), reference.bytes.size());
  return std::nullopt;
}

StartReferenceSource given_start_reference(const StartReference& reference) {
  // Captured by reference: each call copies the bytes out, but none are kept here.
  return [&reference](StartReference& into) -> std::optional<std::string> {
    into = reference;
    return std::nullopt;
  };
}

void apply_start_reference(std::span<uint8_t> state, const StartReference& reference) {
  // Equal bytes become 0, and a second pass restores them: 0x5A ^ 0x58 = 0x02, then 0x02 ^ 0x58 =
  // 0x5A. If the sizes differ, bytes past the shorter one stay unchanged.
  for (size_t i = 0; i < state.size() && i < reference.bytes.size(); ++i) state[i] ^= reference.bytes[i];
}
