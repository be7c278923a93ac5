/*
 * Feeds a live game's lines to a ReplayReader and decides how many passes a displayed frame plays.
 * LiveReplay checks the start state once, at the first entry, flush or final line, because until
 * then opening sounds may still come. LivePace turns the distance between played and playable
 * passes into none, one or several.
 */
#include "replay/live_replay.h"

#include <algorithm>
#include <utility>

#include "platform/input_file.h"

LiveReplay::LiveReplay(StartReferenceSource source) : reader_(replay_, std::move(source)) {}

std::optional<FileError> LiveReplay::add_line(std::string_view line) {
  if (fault_) return fault_;
  ++lines_;
  bytes_ += static_cast<int64_t>(line.size()) + 1;
  auto fail = [&](std::string what) {
    fault_ = FileError{static_cast<int>(lines_), std::move(what)};
    return fault_;
  };
  if (bytes_ > kReplayMaxBytes) return fail("more than " + size_in_words(kReplayMaxBytes) + " of lines");
  if (replay_.complete) return fail("a line after the final line");
  if (auto error = reader_.read_line(line)) {
    fault_ = error;
    return fault_;
  }
  bool input_begun = !replay_.entries.empty() || !replay_.flushes.empty() || replay_.complete;
  if (ready_ || !input_begun) return std::nullopt;
  if (!replay_.header.of_one_game()) return fail("not the replay of one game, which a live game is");
  if (auto bad = check_game_start(replay_)) {
    fault_ = bad;
    return fault_;
  }
  ready_ = true;
  return std::nullopt;
}

int LivePace::passes(int32_t played, int32_t complete, bool ended) {
  int32_t ahead = complete - played;
  if (ahead <= 0) {
    waiting_ = !ended;
    return 0;
  }
  if (waiting_ && ahead < kLiveLeadPolls && !ended) return 0;
  waiting_ = false;
  if (ahead <= kLiveCatchUpPolls) return 1;
  // With 180 polls in hand this gives 1 + (180 - 60) / 60 = 3 passes; the cap of 16 is reached at
  // 960.
  return std::min(kLiveMostPassesAFrame, static_cast<int>(1 + (ahead - kLiveLeadPolls) / kLiveLeadPolls));
}
