// The replay file: everything a run read from outside the game, poll by poll,
// as plain text.
//
//   zentharax-replay 2 version=0.2.0    format number, then NAME=VALUE fields
//   31 46 down                          POLL SCANCODE down|up: a key event
//   412 clock 20391                     POLL clock MS: a reading of the clock
//   530 voice 0 12                      POLL voice V LEVEL: a voice level read
//   flush 600 clock 20391               600 polls had ended when this was
//                                       written, and the clock read then
//   final 3002 state 9c... frame 4e... starts 17...
//                                       polls, and the fingerprints at the end:
//                                       the state, the frame, the sound starts
//
// POLL is the number of input polls ended before the line's event, so a key
// event carries the number of the poll that handed it out (0 is the first)
// and the numbers never go down. Lines come in the order the run read them.
//
// The replay of one game (format 4) begins with the state the game began
// with, packed by zlib and written in base64 on start lines:
//
//   zentharax-replay 4 version=0.2.0 score=N start=BYTES packed=PACKED delta=PRINT
//   start eNrs3Ql0VNW...                   up to 1024 characters a line
//
// BYTES is the state's size unpacked, PACKED its size packed. A header with
// delta=PRINT packs the state's difference from the start reference
// (start_reference.h) whose fingerprint is PRINT, 16 hex digits; one without
// it packs the state itself. Then, for a
// game begun from the title screen, the sounds new_game started before its
// first pass, which its replay starts again first (as poll 0's starts):
//
//   opening voice 1 level 28 frequency 15 duration 50 decay 0 slide 0
//   opening sample at 50000 for 48000
//
// Its final line must carry the sound starts' fingerprint. Format 3 held the state as hex,
// 2 digits a byte, and its final line may lack that fingerprint.
//
// The recorder writes the file as the run goes, a flush line each time it
// hands what it has to the system. A file cut short (a kill, a crash, a power
// cut) has no final line: it holds the run up to its last flush line, and a
// last line cut in the middle is dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/line_reader.h"
#include "platform/platform.h"
#include "replay/start_reference.h"

constexpr int kReplayFormat = 2;              // a whole run
constexpr int kOldGameReplayFormat = 3;       // one game, its start state as hex
constexpr int kGameReplayFormat = 4;          // one game, its start state packed
constexpr size_t kStartBytesPerLine = 1024;   // format 3: bytes, as hex
constexpr size_t kPackedCharsPerLine = 1024;  // format 4: base64, 768 bytes
// The largest replay read: hours of play are a few hundred MB.
constexpr int64_t kReplayMaxBytes = int64_t{1} << 30;
// The most polls a recording holds: ten hours of passes at 60 a second, the
// longest game the score server takes too. A count past it is refused.
constexpr int32_t kReplayMostPolls = 10 * 3600 * 60;
// The most polls a whole run's final count may stand past its last flush
// (or the start): the recorder flushes at least once a second, and passes
// come at most 120 a second; five seconds of them.
constexpr int32_t kReplayMostPollsAfterFlush = 5 * 120;

enum class ReplayKind : uint8_t { key_down, key_up, clock, voice };

// Kept small: a long replay is held in memory whole.
struct ReplayEntry {
  int32_t poll;
  uint32_t value;  // the clock's milliseconds, or the voice's level as 32 bits
  ReplayKind kind;
  uint8_t code;  // the scancode of a key event, the voice of a voice reading
};

inline bool is_key_event(const ReplayEntry& entry) {
  return entry.kind == ReplayKind::key_down || entry.kind == ReplayKind::key_up;
}

// The first line's fields.
struct ReplayHeader {
  std::string version = ZX_VERSION;  // of the game that recorded the run
  int format = kReplayFormat;
  // A game's replay only: its score, and the size of its start state,
  // unpacked and (format 4) packed.
  int32_t score = 0;
  size_t start_bytes = 0;
  size_t packed_bytes = 0;
  // Format 4: the fingerprint of the reference the state was packed against.
  std::optional<uint64_t> reference_print;
  bool of_one_game() const { return start_bytes > 0; }
};

struct Replay {
  ReplayHeader header;
  std::vector<ReplayEntry> entries;
  // The run's polls in all; for a file cut short, those ended at its last
  // flush line.
  int32_t polls = 0;
  bool complete = false;  // the final line was read, with the fingerprints
  uint64_t state_hash = 0;
  uint64_t frame_hash = 0;
  // The sound starts' fingerprint (sound_start_print.h), which the final
  // lines of older recordings lack.
  std::optional<uint64_t> starts_hash;
  // For each flush line, the number of entries before it.
  std::vector<size_t> flushes;
  // The clock as the recorder read it at its flush lines (older recordings
  // have none), with the polls ended then: not read by the game, so not
  // entries, but readings the clock's rule holds to.
  struct FlushClock {
    int32_t polls;
    uint32_t ms;
  };
  std::vector<FlushClock> flush_clock;
  // A game's replay: the state the game began with (see state_bytes.h), and
  // the number of lines that hold it.
  std::vector<uint8_t> start_state;
  int32_t start_lines = 0;
  // Format 4: the sounds the game started before its first pass.
  std::vector<SoundStart> opening;

  // The line of the file that holds entries[index].
  int32_t line_of(size_t index) const;
};

// Reads a replay line by line, so the file's text need not be kept. A start
// state packed against a reference is given back whole: the reference comes
// from source, asked only then.
class ReplayReader {
 public:
  explicit ReplayReader(Replay& replay, StartReferenceSource source = make_start_reference);
  // One line, without its line end.
  std::optional<FileError> read_line(std::string_view line);
  // After the last whole line; cut tells that bytes without a line end
  // followed it (dropped: the recorder was stopped while writing them).
  std::optional<FileError> finish(bool cut);

 private:
  std::optional<FileError> read_header(std::string_view line);
  std::optional<FileError> read_count(std::string_view count, int64_t& polls);
  std::optional<FileError> read_start(std::string_view hex);
  std::optional<FileError> read_packed_start(std::string_view base64);
  std::optional<FileError> read_opening(const std::vector<std::string_view>& f);
  // The unpacked difference made the state again; what is wrong, if anything.
  std::optional<std::string> undo_reference();

  Replay& replay_;
  StartReferenceSource source_;
  int line_number_ = 0;
  int32_t last_poll_ = 0;
  int64_t last_key_poll_ = -1;
  size_t flushed_entries_ = 0;
  std::vector<uint8_t> packed_;  // format 4's start state so far
};

// The start state of a game's replay, read whole, checked as the game
// will play on from it: what is wrong, if anything.
std::optional<FileError> check_game_start(const Replay& replay);

// Reads a whole replay; on failure says which line and what is wrong.
std::optional<FileError> parse_replay(std::string_view text, Replay& replay,
                                      const StartReferenceSource& source = make_start_reference);
// Reads the file at path; on failure returns false with one line naming the
// file and, where it applies, the line.
bool load_replay(const std::string& path, Replay& replay, std::string& error,
                 const StartReferenceSource& source = make_start_reference);

// The lines as the recorder writes them, each with its newline.
std::string replay_header();
// A game's replay's first lines: the header with its score, and its start
// state packed on start lines (format 4), against the reference if one is
// given.
std::string game_replay_opening(int32_t score, const std::vector<uint8_t>& state,
                                const std::vector<SoundStart>& opening = {}, const StartReference* reference = nullptr);
// Format 3's header and hex start lines, as older versions wrote a game's
// replay: what the tests of its reading are made of.
std::string old_game_replay_header(int32_t score, size_t start_bytes);
std::string replay_start_lines(const std::vector<uint8_t>& state);
std::string replay_line(const ReplayEntry& entry);
std::string replay_flush_line(int32_t polls, std::optional<uint32_t> clock_ms = std::nullopt);
struct Fingerprints {
  uint64_t state;
  uint64_t frame;
  std::optional<uint64_t> starts;  // written when there is one
};
std::string replay_final_line(int32_t polls, const Fingerprints& prints);

// How far the entry and flush lines of a game's replay have been written:
// the entries and clock readings written so far.
struct ReplayBodyWritten {
  size_t entries = 0;
  size_t readings = 0;
};
// Appends to text the entry and flush lines not written yet (see written)
// of the entries before entries_end and of the readings up to polls, each
// reading before the entries of its poll and after; both in poll order.
// Polls are counted from first_poll (the game's first, in a run's numbers).
// Written in pieces, each ending where the entries still to come are of
// polls or later, the lines are those written whole.
void write_replay_body(const std::vector<ReplayEntry>& entries, const std::vector<Replay::FlushClock>& readings,
                       int32_t first_poll, size_t entries_end, int32_t polls, ReplayBodyWritten& written,
                       std::string& text);

// A complete replay of one game written back as the recorder writes it
// (format 4, packed against the reference if one is given): its entries,
// the clock readings of its flush lines where they were read, its final line.
std::string written_game_replay(const Replay& replay, const StartReference* reference = nullptr);

// Is this the first line of a replay of this game (any format or version)?
bool is_replay_first_line(std::string_view line);
