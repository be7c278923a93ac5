// The hall of fame kept between runs: the score table and the replay of each
// of its games, in the player's data directory. Every fault is reported as
// one line naming the file and what is wrong; the game goes on.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "scores/game_recorder.h"
#include "scores/score_table.h"

constexpr const char* kTableFileName = "scores.txt";
constexpr const char* kLockFileName = "scores.lock";

class HallOfFame {
 public:
  // Each fault is handed to warn as one line naming the file and what is
  // wrong.
  using Warn = std::function<void(const std::string& line)>;
  HallOfFame(std::string dir, Warn warn);

  // Reads the table and checks each entry's replay. A damaged table is moved
  // aside (NAME.bad); an entry whose replay is missing, damaged or of another
  // score is left out.
  void load();
  const std::vector<ScoreEntry>& entries() const { return entries_; }
  std::string replay_path(const ScoreEntry& entry) const { return dir_ + "/" + entry.replay; }

  // Keeps a game that makes the ten, with its replay, merged into the table
  // as it stands on disk now (another process may have written it). date is
  // local time, YYYY-MM-DDTHH:MM:SS. A directory that cannot be written is
  // reported once, at the first game that would be kept.
  void keep(const FinishedGame& game, const std::string& date);

  // "ZENTHARAX", or "ZENTHARAX  best 012345" with a table.
  std::string caption() const;

 private:
  bool read_table(std::vector<ScoreEntry>& table, bool quiet);
  bool entry_holds(const ScoreEntry& entry, std::string& why) const;
  void move_aside(const std::string& path);
  void warn(const std::string& what);
  std::string path_of(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
  Warn warn_;
  std::vector<ScoreEntry> entries_;
  std::set<std::string> bad_replays_;  // found damaged: left out of every write
  int kept_ = 0;
  bool warned_ = false;
};
