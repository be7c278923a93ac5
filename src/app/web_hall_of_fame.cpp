// The hall of fame as the browser page shows it, before a run starts: the
// caption with the best score on the first line, then one line an entry,
// best first, its fields split by tabs: score, wave, date, play seconds, and
// the path of its replay. Entries the game would leave out are left out.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "app/error_lines.h"
#include "app/main_loop.h"
#include "platform/data_directory.h"
#include "platform/durable_file.h"
#include "platform/file_names.h"
#include "scores/hall_of_fame.h"
#include "scores/score_table.h"

extern "C" const char* zx_hall_of_fame() {
  static std::string text;
  HallOfFame hall(data_directory(), error_printer("zentharax"));
  hall.load();
  text = hall.caption() + "\n";
  for (const ScoreEntry& e : hall.entries()) {
    text += std::to_string(e.score) + '\t' + std::to_string(e.wave) + '\t' + e.date + '\t' +
            std::to_string(e.play_seconds) + '\t' + hall.replay_path(e) + '\n';
  }
  return text.c_str();
}

namespace {

// A table file's entries; none if it is missing or damaged.
std::vector<ScoreEntry> table_in(const std::string& dir) {
  std::ifstream in(fs_path(path_in(dir, kTableFileName)), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<ScoreEntry> table;
  if (!in || parse_table(text, table)) table.clear();
  return table;
}

}  // namespace

// Another copy of the hall of fame (what the browser keeps, as another tab
// may have written it since this one read it) merged into the game's: every
// game of either that makes the ten stays, with its replay. The page calls it
// before it writes the game's directory back, in one transaction with the
// read, so that no tab's game is lost to another's.
extern "C" void zx_merge_hall_of_fame(const char* other_dir) {
  const std::string dir = data_directory();
  std::vector<ScoreEntry> table = table_in(dir);
  std::error_code error;
  bool changed = false;
  for (const ScoreEntry& entry : table_in(other_dir)) {
    if (!is_replay_file_name(entry.replay)) continue;
    if (std::any_of(table.begin(), table.end(), [&](const ScoreEntry& e) { return e.replay == entry.replay; })) {
      continue;
    }
    std::vector<ScoreEntry> with = table;
    std::vector<ScoreEntry> dropped = insert_entry(with, entry);
    if (with == table) continue;  // not among the ten
    std::filesystem::create_directories(fs_path(dir), error);
    if (!std::filesystem::copy_file(fs_path(path_in(other_dir, entry.replay)), fs_path(path_in(dir, entry.replay)),
                                    std::filesystem::copy_options::overwrite_existing, error)) {
      continue;
    }
    for (const ScoreEntry& gone : dropped) std::filesystem::remove(fs_path(path_in(dir, gone.replay)), error);
    table = std::move(with);
    changed = true;
  }
  std::string why;
  if (changed && !write_file_atomically(path_in(dir, kTableFileName), table_text(table), why)) {
    error_printer("zentharax")(path_in(dir, kTableFileName) + ": cannot be written: " + why);
  }
}

namespace {

std::vector<std::string> replays_in(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& file : std::filesystem::directory_iterator(fs_path(dir), error)) {
    std::string name = file.path().filename().string();
    if (is_replay_file_name(name)) names.push_back(name);
  }
  return names;
}

}  // namespace

// The game in play kept as if it had ended where this pass began, for a page
// the browser may close or discard now (it plays on if the page comes back):
// the path of its replay, or "" if none was kept (no game in play, or one
// that does not make the ten).
extern "C" const char* zx_keep_game_in_play() {
  static std::string kept;
  kept.clear();
  const std::string dir = data_directory();
  std::vector<std::string> before = replays_in(dir);
  if (!hand_over_game_so_far()) return kept.c_str();
  for (const std::string& name : replays_in(dir)) {
    if (std::find(before.begin(), before.end(), name) == before.end()) kept = path_in(dir, name);
  }
  return kept.c_str();
}

// The entry of the replay at path taken out of the table, and its file
// removed: a game kept by zx_keep_game_in_play whose page came back, and
// which is kept again when it ends.
extern "C" void zx_drop_kept(const char* path) {
  const std::string dir = data_directory();
  const std::string name = fs_path(path).filename().string();
  std::vector<ScoreEntry> table = table_in(dir);
  if (std::erase_if(table, [&](const ScoreEntry& e) { return e.replay == name; }) == 0) return;
  std::string why;
  if (!write_file_atomically(path_in(dir, kTableFileName), table_text(table), why)) {
    error_printer("zentharax")(path_in(dir, kTableFileName) + ": cannot be written: " + why);
    return;
  }
  std::error_code error;
  std::filesystem::remove(fs_path(path_in(dir, name)), error);
}
