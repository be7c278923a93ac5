// A game's replay read as it comes: the lines of a live game, handed over
// one at a time while the player plays, and played only as far as they say
// is complete. The lines are those of a kept game (replay_file.h), with a
// header whose score is not known yet and more flush lines between.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "replay/replay_file.h"

class LiveReplay {
 public:
  explicit LiveReplay(StartReferenceSource source = make_start_reference);
  LiveReplay(const LiveReplay&) = delete;
  LiveReplay& operator=(const LiveReplay&) = delete;

  // The next line, without its line end. The first fault ends the replay:
  // it is given again for every line after it.
  std::optional<FileError> add_line(std::string_view line);

  const Replay& replay() const { return replay_; }
  int64_t lines() const { return lines_; }
  // The game can begin: its start state and opening sounds are whole and
  // checked (the first line after them has come).
  bool ready() const { return ready_; }
  // The passes that may be played: those whose lines have all come. A
  // flush line's count says the polls before it are whole; a pass's
  // readings after its poll count one poll more, so the pass of the last
  // of them waits for the next flush line, unless no more lines will come
  // (the final line, or a stream that ended without it: played then as a
  // file cut short is).
  int32_t playable_passes(bool no_more_lines) const {
    return replay_.complete || no_more_lines ? replay_.polls : std::max(0, replay_.polls - 1);
  }
  // The final line has come, with the player's fingerprints.
  bool ended() const { return replay_.complete; }

 private:
  Replay replay_;
  ReplayReader reader_;
  int64_t lines_ = 0;
  int64_t bytes_ = 0;
  bool ready_ = false;
  std::optional<FileError> fault_;
};

// How a watcher keeps pace with a live game: about a second behind the
// newest complete poll, so that the player's next lines come before they
// are needed; once caught up it waits until a second is in hand again;
// more than two seconds behind (a late watcher, a hidden page come back)
// it runs several passes a frame.
constexpr int32_t kLiveLeadPolls = 60;
constexpr int32_t kLiveCatchUpPolls = 120;
constexpr int kLiveMostPassesAFrame = 16;

class LivePace {
 public:
  // The passes to run in this displayed frame, with played passes played
  // and complete of them playable; ended: no more lines will come, so
  // nothing is held in hand.
  int passes(int32_t played, int32_t complete, bool ended);
  // The last call ran none, with more to come: the player is awaited.
  bool waiting() const { return waiting_; }

 private:
  bool waiting_ = true;
};
