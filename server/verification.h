// The checks a submitted game must pass before its score counts: it is
// re-run headless from its own start state and inputs, and believed only if
// the re-run ends where the recording says. Everything here runs in the
// verifier process, never in the server.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "replay/start_reference.h"

// Ten hours of passes at 60 a second: more is refused unplayed.
constexpr int32_t kMaxVerifiedPasses = 10 * 3600 * 60;

// Between any two clock readings the clock may run at most this much faster
// than 60 Hz play would move it (a game slowed down to be easier shows as a
// clock that runs ahead of its passes), unless the game was paused between
// them; the slack covers one late frame.
constexpr double kClockTolerance = 0.05;
constexpr int64_t kClockSlackMs = 50;
// A kept game carries a reading of the clock at least this often (its
// recorder reads one every second of play), from its first pass to its end.
constexpr int32_t kMostPollsUnread = 120;

struct Verdict {
  bool verified = false;
  std::string reason;  // why not, when rejected
  int32_t score = 0;
  int32_t wave = 0;
  // Played from the new game to its end: the pass that lost the last ship,
  // else the recording's end (the re-run refuses passes after a game over).
  int32_t passes = 0;
};

// reference: where the start state's reference comes from (a verifier
// that has made one already hands it over).
Verdict verify_game(std::string_view replay_text, const StartReferenceSource& reference = make_start_reference);
