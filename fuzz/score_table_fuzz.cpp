// Any bytes as a score table: the reader never reads past the text, names a
// line that exists, and what it accepts is at most ten entries, best first,
// each naming a plain replay file, and reads back the same once written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "scores/score_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<ScoreEntry> table;
  if (auto error = parse_table(text, table)) {
    long lines = 1;
    for (char c : text) lines += c == '\n';
    if (error->line < 1 || error->line > lines || error->what.empty()) std::abort();
    if (error->what.find('\n') != std::string::npos || !table.empty()) std::abort();
    return 0;
  }
  if (table.size() > static_cast<size_t>(kTableEntries)) std::abort();
  for (size_t i = 0; i < table.size(); ++i) {
    if (!is_replay_file_name(table[i].replay) || table[i].score < 0 || table[i].wave < 1) std::abort();
    if (i > 0 && table[i - 1].score < table[i].score) std::abort();
  }
  std::vector<ScoreEntry> reread;
  if (parse_table(table_text(table), reread) || reread != table) std::abort();
  // A game of any score goes in its place or not at all; never past ten.
  std::vector<ScoreEntry> grown = table;
  int32_t score = table.empty() ? 1 : table.back().score;
  std::vector<ScoreEntry> dropped = insert_entry(grown, {score, 1, "2026-01-01T00:00:00", 0, "n.replay"});
  if (grown.size() > static_cast<size_t>(kTableEntries) || grown.size() + dropped.size() < table.size()) std::abort();
  return 0;
}
