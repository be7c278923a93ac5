// What a live game's player posts, read: the key that lets it add lines,
// the lines with what each one tells, and its header given its score at
// the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "replay/replay_file.h"
#include "storage.h"

// A new game's key: 32 lowercase hex digits from the system's CSPRNG.
std::string make_live_key();

// The longest line a live game may post: a replay's longest are its start
// lines, "start " and 1,024 characters. Every watcher reads a line whole,
// so one far past any game's is refused, not passed on.
constexpr size_t kMaxLiveLineBytes = 4 * kPackedCharsPerLine;

// A lines request's body: the key on the first line, then the lines, each
// ending in "\n", printable ASCII (a line goes into an event as it stands)
// and at most kMaxLiveLineBytes long. A final line is the last one.
struct PostedLines {
  std::string key;
  std::vector<LiveLine> lines;
  std::string fault;  // empty when the body is read
};
PostedLines read_posted_lines(std::string_view body);

// The game's header line with its "score=0" field made "score=S"; nothing
// when it has no such field.
std::optional<std::string> header_with_score(std::string_view header, int32_t score);
