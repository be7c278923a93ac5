/*
 * Turns the score table into text and back, and decides where a new score stands in it. The table
 * is a vector sorted from highest to lowest score and holds at most kTableEntries; ranking,
 * insertion and parsing all rest on that order. HallOfFame parses the file, asks for a rank,
 * inserts, then writes table_text() back, so whatever is written here must pass parse_table() on
 * the next read.
 */
#include "scores/score_table.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <set>

namespace {

constexpr std::string_view kMagic = "zentharax-scores 1";
constexpr size_t kMaxNameLength = 120;

// Checks the shape only: 2024-99-99T99:99:99 passes. The fixed length of 19 is what
// table_listing() relies on.
bool is_date(std::string_view text) {
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
  if (text.size() != kShape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
  }
  return true;
}

}  // namespace

// The rank counts from 0. An equal score already in the table stays ahead, so a full table turns
// away a score that only ties its last entry.
std::optional<size_t> rank_of(const std::vector<ScoreEntry>& table, int32_t score) {
  size_t rank = 0;
  while (rank < table.size() && table[rank].score >= score) ++rank;
  if (rank >= static_cast<size_t>(kTableEntries)) return std::nullopt;
  return rank;
}

// Returns the entries pushed off the end, so that the caller can delete their replays once the new
// table is on disk. A score that does not rank leaves the table unchanged.
std::vector<ScoreEntry> insert_entry(std::vector<ScoreEntry>& table, const ScoreEntry& entry) {
  std::optional<size_t> rank = rank_of(table, entry.score);
  if (!rank) return {};
  table.insert(table.begin() + static_cast<std::ptrdiff_t>(*rank), entry);
  // With a table still short of the limit, min() makes this range empty and nothing is dropped.
  std::vector<ScoreEntry> dropped(table.begin() + std::min<std::ptrdiff_t>(std::ssize(table), kTableEntries),
                                  table.end());
  table.resize(std::min<size_t>(table.size(), kTableEntries));
  // cppcheck-suppress invalidContainer ; a copy, made before the resize
  return dropped;
}

// With no slash allowed and no leading dot, a name read from the table cannot lead out of the data
// directory.
bool is_replay_file_name(std::string_view name) {
  constexpr std::string_view kSuffix = ".replay";
  if (name.size() <= kSuffix.size() || name.size() > kMaxNameLength || name[0] == '.') return false;
  if (name.substr(name.size() - kSuffix.size()) != kSuffix) return false;
  for (char c : name) {
    bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    if (!plain) return false;
  }
  return true;
}

bool is_daily_mark(std::string_view mark) {
  auto digits = [](std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // A date is told from a seed by its dashes; month and day are not checked for range.
  if (mark.size() == 10 && mark[4] == '-' && mark[7] == '-') {
    return digits(mark.substr(0, 4)) && digits(mark.substr(5, 2)) && digits(mark.substr(8, 2));
  }
  return mark.size() <= 10 && digits(mark) && parse_number(mark, 0, UINT32_MAX).has_value();
}

std::string table_text(const std::vector<ScoreEntry>& table) {
  std::string text = std::string(kMagic) + "\n";
  for (const ScoreEntry& e : table) {
    text += "entry " + std::to_string(e.score) + " " + std::to_string(e.wave) + " " + e.date + " " +
            std::to_string(e.play_seconds) + " " + e.replay + (e.daily.empty() ? "" : " daily=" + e.daily) + "\n";
  }
  return text;
}

// The caller's table stays empty unless every line passes: entries gather in a local vector that
// is moved out at the end.
std::optional<FileError> parse_table(std::string_view text, std::vector<ScoreEntry>& table) {
  table.clear();
  std::vector<ScoreEntry> read;
  std::set<std::string_view> names;
  LineReader lines(text);
  auto fail = [&](std::string what) { return FileError{lines.number(), std::move(what)}; };
  while (auto next = lines.next()) {
    std::string_view line = *next;
    // Checked before the content, since a line cut inside a number could still read as a valid,
    // smaller one.
    if (lines.cut()) return fail("cut short: the last line has no end");
    if (lines.number() == 1) {
      if (line != kMagic) return fail("not a zentharax score table: " + quote(line));
      continue;
    }
    std::vector<std::string_view> f = split_fields(line);
    if ((f.size() != 6 && f.size() != 7) || f[0] != "entry") {
      return fail("expected: entry SCORE WAVE DATE PLAY_SECONDS REPLAY [daily=MARK], got " + quote(line));
    }
    ScoreEntry e;
    auto score = parse_number(f[1], 0, INT32_MAX);
    if (!score) return fail("not a score: " + quote(f[1]));
    e.score = static_cast<int32_t>(*score);
    auto wave = parse_number(f[2], 1, INT32_MAX);
    if (!wave) return fail("not a wave: " + quote(f[2]));
    e.wave = static_cast<int32_t>(*wave);
    if (!is_date(f[3])) return fail("not a date YYYY-MM-DDTHH:MM:SS: " + quote(f[3]));
    e.date = f[3];
    auto seconds = parse_number(f[4], 0, INT32_MAX);
    if (!seconds) return fail("not a play time in seconds: " + quote(f[4]));
    e.play_seconds = *seconds;
    if (!is_replay_file_name(f[5])) return fail("not a replay file name: " + quote(f[5]));
    // Two entries sharing a replay would lose it together when either is dropped and its file
    // deleted.
    if (!names.insert(f[5]).second) return fail("a second entry for the replay " + quote(f[5]));
    e.replay = f[5];
    if (f.size() == 7) {
      constexpr std::string_view kDaily = "daily=";
      if (!f[6].starts_with(kDaily) || !is_daily_mark(f[6].substr(kDaily.size()))) {
        return fail("not a daily challenge's mark daily=YYYY-MM-DD or daily=SEED: " + quote(f[6]));
      }
      e.daily = f[6].substr(kDaily.size());
    }
    // Equal scores may follow each other.
    if (!read.empty() && read.back().score < e.score) return fail("out of order: a higher score below a lower one");
    if (read.size() == static_cast<size_t>(kTableEntries)) {
      return fail("more than " + std::to_string(kTableEntries) + " entries");
    }
    read.push_back(std::move(e));
  }
  // Empty text never enters the loop, so the header check there cannot catch it.
  if (lines.number() == 0) return FileError{1, "empty: not a zentharax score table"};
  table = std::move(read);
  return std::nullopt;
}

std::string table_listing(const std::vector<ScoreEntry>& table) {
  std::string text = "rank   score  wave  date                 time\n";
  for (size_t i = 0; i < table.size(); ++i) {
    const ScoreEntry& e = table[i];
    std::string date = e.date;
    // Position 10 is the T between day and time.
    date[10] = ' ';
    int64_t s = e.play_seconds;
    char line[160];
    std::snprintf(line, sizeof line, "%4zu  %06" PRId32 "  %4" PRId32 "  %s  %" PRId64 ":%02" PRId64 ":%02" PRId64 "\n",
                  i + 1, e.score, e.wave, date.c_str(), s / 3600, s / 60 % 60, s % 60);
    text += line;
    if (!e.daily.empty()) {
      text.pop_back();
      // A seed can also have ten digits, so the dash decides, not the length alone.
      text += std::string("  daily ") + (e.daily.size() == 10 && e.daily[4] == '-' ? "" : "seed ") + e.daily + "\n";
    }
  }
  return text;
}
