// Watching a live game: its lines, as they come from a score server, played
// by the replaying platform that plays a kept game, about a second behind
// the player. The desktop reads them from the server's stream through the
// network helper (live_stream.cpp), the browser from the page's EventSource
// (web_live.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

class LiveSource {
 public:
  virtual ~LiveSource() = default;
  // The next line that has come, without its line end and without waiting;
  // false if none has.
  virtual bool next_line(std::string& line) = 0;
  // Once no more lines will come, why (the player's game is over, the
  // player left it, the server cannot be reached); else empty.
  virtual std::string ended() = 0;
};

// The message a watcher shows over the last frame while it awaits lines.
inline constexpr const char* kWaitingForThePlayer = "waiting for the player";

// Plays the live game named what ("live game 12") from source on p, with
// "waiting for the player" over the last frame while its lines are awaited.
// Ends with one line: on standard output when the game ended on the
// player's fingerprints (status 0) or the viewer left with Escape (status
// 0); else on standard error, status 1.
int run_live_watch(Platform& p, LiveSource& source, const std::string& what, const char* program);

// zentharax --watch-live ID: the live game ID of the score server (server,
// else ZENTHARAX_SERVER), from the build's own way to the network.
int watch_live_game(Platform& p, int64_t id, const std::string& server, const char* program);
