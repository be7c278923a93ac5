#include "scores/hall_of_fame.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/durable_file.h"
#include "platform/input_file.h"
#include "platform/process_id.h"
#include "replay/replay_file.h"

namespace {

constexpr int64_t kTableMaxBytes = 64 * 1024;
// How long a game over waits for another process's lock.
constexpr std::chrono::milliseconds kLockWait{2000};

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
std::string HallOfFame::move_aside(const std::string& path, std::string& why) {
  std::error_code error;
  for (int n = 1; n < 100; ++n) {
    std::string aside = n == 1 ? path + ".bad" : path + "." + std::to_string(n) + ".bad";
    if (std::filesystem::exists(std::filesystem::symlink_status(fs_path(aside), error))) continue;
    std::filesystem::rename(fs_path(path), fs_path(aside), error);
    if (!error) return aside;
    why = error.message();
    return "";
  }
  why = "too many damaged files beside it";
  return "";
}

HallOfFame::TableRead HallOfFame::read_table(std::vector<ScoreEntry>& table, bool quiet) {
  table.clear();
  std::string path = path_of(kTableFileName);
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(fs_path(path), error))) return whole;
  std::string text;
  std::string why;
  std::string aside_why;
  if (!read_text(path, text, why)) {
    // A FIFO, a directory, a device, a file past its bound or one that
    // cannot be read holds no table: moved out of the way, scores are kept
    // again.
    std::string aside = move_aside(path, aside_why);
    if (!aside.empty()) {
      warn(path + ": cannot be read: " + why + "; moved aside to " + fs_path(aside).filename().string() +
           ", and scores are kept again");
      return moved_aside;
    }
    if (!quiet) {
      warn(path + ": cannot be read: " + why + ", nor moved aside: " + aside_why +
           "; no score is kept until it is removed");
    }
    return unreadable;
  }
  if (auto bad = parse_table(text, table)) {
    table.clear();
    std::string aside = move_aside(path, aside_why);
    warn(path + ":" + std::to_string(bad->line) + ": " + bad->what +
         (aside.empty() ? "; left where it is: " + aside_why
                        : "; moved aside to " + fs_path(aside).filename().string()));
    return moved_aside;
  }
  return whole;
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
  if (read_table(table, false) == unreadable) return;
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

void HallOfFame::keep(const FinishedGame& finished, const std::string& date) {
  // A game without a point is no feat to keep.
  if (finished.score <= 0) return;
  waiting_.push_back({finished, date});
  keep_waiting(false);
}

void HallOfFame::keep_waiting_games() { keep_waiting(true); }

void HallOfFame::keep_waiting(bool last_chance) {
  if (waiting_.empty()) return;
  auto cannot = [&](const std::string& what) {
    if (!warned_) warn(what + "; the game's score is not kept");
    warned_ = true;
    waiting_.clear();
  };
  if (dir_.empty()) return cannot("no data directory: neither XDG_DATA_HOME nor HOME is set");
  std::error_code error;
  std::filesystem::create_directories(fs_path(dir_), error);
  if (error) return cannot(dir_ + ": cannot be created: " + error.message());
  FileLock lock;
  std::string why;
  std::string lock_file = path_of(kLockFileName);
  switch (lock.lock(lock_file, kLockWait, why)) {
    case FileLock::locked:
      break;
    case FileLock::busy: {
      // Kept back, not lost: with the next game, or at the end of the run.
      const Waiting& latest = waiting_.back();
      if (last_chance) {
        for (const Waiting& w : waiting_) {
          warn(lock_file + ": " + why + " as the run ends; the game of score " + std::to_string(w.game.score) +
               " is not kept");
        }
        waiting_.clear();
      } else {
        warn(lock_file + ": " + why + " for 2 s; the game of score " + std::to_string(latest.game.score) +
             " is kept with the next one, or when the run ends");
      }
      return;
    }
    case FileLock::failed:
      return cannot(lock_file + ": " + why);
  }
  // Only a lock holder writes temporary files: any left here were cut off
  // by a kill.
  for (const auto& file : std::filesystem::directory_iterator(fs_path(dir_), error)) {
    if (file.path().filename().string().find(kTemporaryMark) != std::string::npos) {
      std::filesystem::remove(file.path(), error);
    }
  }
  std::vector<Waiting> games = std::exchange(waiting_, {});
  for (const Waiting& w : games) keep_locked(w.game, w.date);
}

// Replays of the kept games' names that no entry names: cut off by a kill
// between a replay's write and the table's.
void HallOfFame::remove_leftovers(const std::vector<ScoreEntry>& table) {
  std::error_code error;
  for (const auto& file : std::filesystem::directory_iterator(fs_path(dir_), error)) {
    std::string name = file.path().filename().string();
    if (!name.starts_with("game-") || !is_replay_file_name(name)) continue;
    if (std::any_of(table.begin(), table.end(), [&](const ScoreEntry& e) { return e.replay == name; })) continue;
    std::filesystem::remove(file.path(), error);
  }
}

void HallOfFame::keep_locked(const FinishedGame& finished, const std::string& date) {
  auto cannot = [&](const std::string& what) {
    if (!warned_) warn(what + "; the game's score is not kept");
    warned_ = true;
  };
  std::error_code error;
  std::string why;
  std::vector<ScoreEntry> table;
  TableRead read = read_table(table, true);
  if (read == unreadable) return cannot(path_of(kTableFileName) + ": cannot be read, nor moved aside");
  std::erase_if(table, [&](const ScoreEntry& e) {
    if (!bad_replays_.contains(e.replay)) return false;
    std::string aside_why;
    if (std::filesystem::exists(fs_path(path_of(e.replay)), error) &&
        move_aside(path_of(e.replay), aside_why).empty()) {
      warn(path_of(e.replay) + ": cannot be moved aside: " + aside_why);
    }
    return true;
  });
  // A table just moved aside names replays that may still be wanted: they stay.
  if (read == whole) remove_leftovers(table);
  if (!rank_of(table, finished.score)) {
    entries_ = table;
    return;
  }
  ScoreEntry entry{finished.score, finished.wave, date, finished.play_ms / 1000, "", finished.daily};
  std::string stamp = date;
  std::erase_if(stamp, [](char c) { return c == '-' || c == ':'; });
  // A name no file and no entry has yet (under the lock, so no other
  // process takes it meanwhile): the same process may keep two games in a
  // second, and a process id comes back.
  auto taken = [&](const std::string& name) {
    return std::filesystem::exists(fs_path(path_of(name)), error) ||
           std::any_of(table.begin(), table.end(), [&](const ScoreEntry& e) { return e.replay == name; });
  };
  do {
    entry.replay = "game-" + stamp + "-" + std::to_string(process_id()) + "-" + std::to_string(++kept_) + ".replay";
  } while (taken(entry.replay));
  std::string replay_file = path_of(entry.replay);
  if (!write_file_atomically(replay_file, finished.replay_text(), why)) {
    return cannot(replay_file + ": cannot be written: " + why);
  }
  std::vector<ScoreEntry> dropped = insert_entry(table, entry);
  std::string table_file = path_of(kTableFileName);
  if (!write_file_atomically(table_file, table_text(table), why)) {
    std::filesystem::remove(fs_path(replay_file), error);
    return cannot(table_file + ": cannot be written: " + why);
  }
  for (const ScoreEntry& gone : dropped) std::filesystem::remove(fs_path(path_of(gone.replay)), error);
  entries_ = table;
}

std::string HallOfFame::caption() const {
  if (entries_.empty()) return "ZENTHARAX";
  char text[48];
  std::snprintf(text, sizeof text, "ZENTHARAX  best %06d", static_cast<int>(entries_.front().score));
  return text;
}
