#include "scores/hall_of_fame.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/durable_file.h"
#include "platform/input_file.h"
#include "platform/process_id.h"
#include "replay/replay_file.h"

namespace {

constexpr int64_t kTableMaxBytes = 64 * 1024;

// The file's text; false with why if it cannot be read (missing included).
bool read_text(const std::string& path, std::string& text, std::string& why) {
  InputFile opened;
  if (!open_input_file(path, kTableMaxBytes, opened, why)) return false;
  text.assign(static_cast<size_t>(opened.size), '\0');
  size_t got = std::fread(text.data(), 1, text.size(), opened.file);
  bool failed = std::ferror(opened.file) != 0;
  std::fclose(opened.file);
  if (failed) {
    why = std::strerror(errno);
    return false;
  }
  text.resize(got);
  return true;
}

}  // namespace

HallOfFame::HallOfFame(std::string dir, Warn warn) : dir_(std::move(dir)), warn_(std::move(warn)) {}

void HallOfFame::warn(const std::string& what) { warn_(what); }

// NAME.bad, or NAME.2.bad and on if that is taken: an earlier damaged file
// is not overwritten either.
void HallOfFame::move_aside(const std::string& path) {
  std::error_code error;
  for (int n = 1; n < 100; ++n) {
    std::string aside = n == 1 ? path + ".bad" : path + "." + std::to_string(n) + ".bad";
    if (std::filesystem::exists(aside, error)) continue;
    std::filesystem::rename(path, aside, error);
    if (error) warn(path + ": cannot be moved aside: " + error.message());
    return;
  }
  warn(path + ": left where it is: too many damaged files beside it");
}

bool HallOfFame::read_table(std::vector<ScoreEntry>& table, bool quiet) {
  table.clear();
  std::string path = path_of(kTableFileName);
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return true;
  std::string text;
  std::string why;
  if (!read_text(path, text, why)) {
    if (!quiet) warn(path + ": cannot be read: " + why + "; playing on without it");
    return false;
  }
  if (auto bad = parse_table(text, table)) {
    warn(path + ":" + std::to_string(bad->line) + ": " + bad->what + "; moved aside to " + kTableFileName + ".bad");
    move_aside(path);
    table.clear();
  }
  return true;
}

bool HallOfFame::entry_holds(const ScoreEntry& entry, std::string& why) const {
  Replay replay;
  if (!load_replay(replay_path(entry), replay, why)) return false;
  if (!replay.header.of_one_game()) {
    why = replay_path(entry) + ": not the replay of one game";
    return false;
  }
  if (replay.header.score != entry.score) {
    why = replay_path(entry) + ": the replay ends with score " + std::to_string(replay.header.score) +
          ", the table says " + std::to_string(entry.score);
    return false;
  }
  return true;
}

void HallOfFame::load() {
  entries_.clear();
  if (dir_.empty()) return;
  std::vector<ScoreEntry> table;
  if (!read_table(table, false)) return;
  for (const ScoreEntry& e : table) {
    std::string why;
    if (entry_holds(e, why)) {
      entries_.push_back(e);
    } else {
      warn(why + "; its entry (score " + std::to_string(e.score) + ") is left out");
      bad_replays_.insert(e.replay);
    }
  }
}

void HallOfFame::keep(const FinishedGame& game, const std::string& date) {
  // A game without a point is no feat to keep.
  if (game.score <= 0) return;
  auto cannot = [&](const std::string& what) {
    if (!warned_) warn(what + "; the game's score is not kept");
    warned_ = true;
  };
  if (dir_.empty()) return cannot("no data directory: neither XDG_DATA_HOME nor HOME is set");
  std::error_code error;
  std::filesystem::create_directories(dir_, error);
  if (error) return cannot(dir_ + ": cannot be created: " + error.message());
  FileLock lock;
  std::string why;
  if (!lock.lock(path_of(kLockFileName), why)) return cannot(path_of(kLockFileName) + ": " + why);
  // Only a lock holder writes temporary files: any left here were cut off
  // by a kill.
  for (const auto& file : std::filesystem::directory_iterator(dir_, error)) {
    if (file.path().filename().string().find(kTemporaryMark) != std::string::npos) {
      std::filesystem::remove(file.path(), error);
    }
  }

  std::vector<ScoreEntry> table;
  if (!read_table(table, true)) return cannot(path_of(kTableFileName) + ": cannot be read");
  std::erase_if(table, [&](const ScoreEntry& e) {
    if (!bad_replays_.contains(e.replay)) return false;
    if (std::filesystem::exists(path_of(e.replay), error)) move_aside(path_of(e.replay));
    return true;
  });
  if (!rank_of(table, game.score)) {
    entries_ = table;
    return;
  }
  ScoreEntry entry{game.score, game.wave, date, game.play_ms / 1000, ""};
  std::string stamp = date;
  std::erase_if(stamp, [](char c) { return c == '-' || c == ':'; });
  // A name no file and no entry has yet (under the lock, so no other
  // process takes it meanwhile): the same process may keep two games in a
  // second, and a process id comes back.
  auto taken = [&](const std::string& name) {
    return std::filesystem::exists(path_of(name), error) ||
           std::any_of(table.begin(), table.end(), [&](const ScoreEntry& e) { return e.replay == name; });
  };
  do {
    entry.replay = "game-" + stamp + "-" + std::to_string(process_id()) + "-" + std::to_string(++kept_) + ".replay";
  } while (taken(entry.replay));
  std::string replay_file = path_of(entry.replay);
  if (!write_file_atomically(replay_file, game.replay_text(), why)) {
    return cannot(replay_file + ": cannot be written: " + why);
  }
  std::vector<ScoreEntry> dropped = insert_entry(table, entry);
  std::string table_file = path_of(kTableFileName);
  if (!write_file_atomically(table_file, table_text(table), why)) {
    std::filesystem::remove(replay_file, error);
    return cannot(table_file + ": cannot be written: " + why);
  }
  for (const ScoreEntry& gone : dropped) std::filesystem::remove(path_of(gone.replay), error);
  entries_ = table;
}

std::string HallOfFame::caption() const {
  if (entries_.empty()) return "ZENTHARAX";
  char text[48];
  std::snprintf(text, sizeof text, "ZENTHARAX  best %06d", static_cast<int>(entries_.front().score));
  return text;
}
