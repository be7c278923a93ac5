// The replay file: everything a run read from outside the game, poll by poll,
// as plain text.
//
//   zentharax-replay 1 0.1.0          format number and the game's version
//   31 46 down                        POLL SCANCODE down|up: a key event
//   412 clock 20391                   POLL clock MS: a reading of the clock
//   530 voice 0 12                    POLL voice V LEVEL: a voice level read
//   final 3002 state 9c... frame 4e...  polls, and the fingerprints at the end
//
// POLL is the number of input polls ended before the line's event, so a key
// event carries the number of the poll that handed it out (0 is the first)
// and the numbers never go down. Lines come in the order the run read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr int kReplayFormat = 1;

enum class ReplayKind : uint8_t { key_down, key_up, clock, voice };

struct ReplayEntry {
  int32_t poll;
  ReplayKind kind;
  uint8_t code;   // the scancode of a key event, the voice of a voice reading
  int64_t value;  // the clock's milliseconds or the voice's level
  int32_t line;   // where it stands in its file (1 is the first line)
};

inline bool is_key_event(const ReplayEntry& entry) {
  return entry.kind == ReplayKind::key_down || entry.kind == ReplayKind::key_up;
}

struct Replay {
  std::vector<ReplayEntry> entries;
  int32_t polls = 0;  // polls the run made in all
  uint64_t state_hash = 0;
  uint64_t frame_hash = 0;
};

struct ReplayError {
  int line;
  std::string what;
};

// Reads a whole replay; on failure says which line and what is wrong.
std::optional<ReplayError> parse_replay(std::string_view text, Replay& replay);
// Reads the file at path; on failure returns false with one line naming the
// file and, where it applies, the line.
bool load_replay(const std::string& path, Replay& replay, std::string& error);

// The lines as the recorder writes them, each with its newline.
std::string replay_header();
std::string replay_line(const ReplayEntry& entry);
std::string replay_final_line(int32_t polls, uint64_t state_hash, uint64_t frame_hash);
