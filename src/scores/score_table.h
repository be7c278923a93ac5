// The hall of fame's table: the ten best games, best first, each naming the
// file that holds its replay.
//
//   zentharax-scores 1
//   entry SCORE WAVE YYYY-MM-DDTHH:MM:SS PLAY_SECONDS REPLAY_FILE [daily=MARK]
//
// MARK, on a game of the daily challenge, is its day (YYYY-MM-DD) or, played
// with a seed and no server, the seed's number; a table of before it has
// none.
//
// A game ties with an entry by its score; the earlier entry stays first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/line_reader.h"

constexpr int kTableEntries = 10;

struct ScoreEntry {
  int32_t score = 0;
  int32_t wave = 0;
  std::string date;  // local time at the game's end, YYYY-MM-DDTHH:MM:SS
  int64_t play_seconds = 0;
  std::string replay;   // a plain file name in the table's directory
  std::string daily{};  // the daily challenge's mark, if it is one's game
  bool operator==(const ScoreEntry&) const = default;
};

// Where a game of this score would stand (0 is the top), or nullopt if it
// does not make the table.
std::optional<size_t> rank_of(const std::vector<ScoreEntry>& table, int32_t score);
// Puts entry in its place and returns the entries that dropped out of the
// ten; none, and the table unchanged, if it does not make it.
std::vector<ScoreEntry> insert_entry(std::vector<ScoreEntry>& table, const ScoreEntry& entry);

std::string table_text(const std::vector<ScoreEntry>& table);
// On failure: the line (1 is the first) and what is wrong, and table empty.
std::optional<FileError> parse_table(std::string_view text, std::vector<ScoreEntry>& table);

// A replay file name the table may name: letters, digits, '-', '_' and '.',
// ending in ".replay", never a path.
bool is_replay_file_name(std::string_view name);

// A daily challenge's mark: YYYY-MM-DD, or a seed of 1 to 10 digits.
bool is_daily_mark(std::string_view mark);

// The table as --scores prints it, one line a rank.
std::string table_listing(const std::vector<ScoreEntry>& table);
