// The hall of fame kept between runs: the score table and the replay of each
// of its games, in the player's data directory. Every fault is reported as
// one line naming the file and what is wrong; the game goes on.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/file_names.h"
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
  std::string replay_path(const ScoreEntry& entry) const { return path_in(dir_, entry.replay); }

  // Keeps a game that makes the ten, with its replay, merged into the table
  // as it stands on disk now (another process may have written it). date is
  // local time, YYYY-MM-DDTHH:MM:SS. A directory that cannot be written is
  // reported once, at the first game that would be kept. A lock another
  // process holds for 2 s is reported, and the game kept with the next one.
  void keep(const FinishedGame& finished, const std::string& date);
  // The games a held lock kept back, tried once more as the run ends; each
  // one still not kept is reported.
  void keep_waiting_games();

  // "ZENTHARAX", or "ZENTHARAX  best 012345" with a table.
  std::string caption() const;

 private:
  enum TableRead { whole, moved_aside, unreadable };
  TableRead read_table(std::vector<ScoreEntry>& table, bool quiet);
  bool entry_holds(const ScoreEntry& entry, std::string& why) const;
  // The name it was moved to, or "" with why.
  std::string move_aside(const std::string& path, std::string& why);
  void keep_waiting(bool last_chance);
  void keep_locked(const FinishedGame& finished, const std::string& date);
  void remove_leftovers(const std::vector<ScoreEntry>& table);
  void warn(const std::string& what);
  std::string path_of(const std::string& name) const { return path_in(dir_, name); }

  std::string dir_;
  Warn warn_;
  std::vector<ScoreEntry> entries_;
  std::set<std::string> bad_replays_;  // found damaged: left out of every write
  struct Waiting {
    FinishedGame game;
    std::string date;
  };
  std::vector<Waiting> waiting_;  // kept back by a lock another process held
  int kept_ = 0;
  bool warned_ = false;
};
