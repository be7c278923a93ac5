/*
 * Reads replay text into a Replay and writes a Replay's parts back as text. ReplayReader takes the
 * lines in order: the header, which settles the format and sizes, then start lines, opening
 * sounds, input entries mixed with flush lines, and a final line. It keeps the line number, the
 * last polls seen and the packed bytes between calls, so a live game, a text in memory and a file
 * can share it. File loading makes two passes, to size the entry list before filling it. The
 * writers must keep to the line lengths and order the reader insists on.
 */
#include "replay/replay_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "platform/input_file.h"
#include "replay/packing.h"
#include "replay/state_bytes.h"
#include "sound/synth.h"
#include "state/invariants.h"

namespace {

// Longer than any line the recorder writes by far.
constexpr size_t kMaxLine = 4096;

constexpr std::string_view kMagic = "zentharax-replay";

// Wants exactly 16 lowercase digits, as %016 with PRIx64 prints them. from_chars alone would also
// take capitals or a shorter number, so length and characters are checked first.
bool parse_hash(std::string_view text, uint64_t& value) {
  if (text.size() != 16) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return ec == std::errc() && end == text.data() + text.size();
}

// The header's fields after the format number, NAME=VALUE each; a field
// this format does not know is an error, not something to skip.
std::optional<std::string> read_header_fields(const std::vector<std::string_view>& f, ReplayHeader& header) {
  bool version_seen = false;
  bool score_seen = false;
  bool start_seen = false;
  bool packed_seen = false;
  bool packed = header.format == kGameReplayFormat;
  // The format number decides which fields are known: version in all of them, score and start in
  // those of one game, packed and delta in kGameReplayFormat alone.
  bool of_one_game = header.format != kReplayFormat;
  // Fields 0 and 1 are the magic word and the format number, which read_header has dealt with
  // already. The rest may come in any order, and if one is repeated the later value stands.
  for (size_t i = 2; i < f.size(); ++i) {
    size_t equals = f[i].find('=');
    std::string_view name = f[i].substr(0, equals);
    if (equals == std::string_view::npos) return "a header field without '=': " + quote(f[i]);
    std::string_view value = f[i].substr(equals + 1);
    if (name == "version") {
      header.version = value;
      version_seen = true;
    } else if (of_one_game && name == "score") {
      auto score = parse_number(value, 0, INT32_MAX);
      if (!score) return "not a score: " + quote(value);
      header.score = static_cast<int32_t>(*score);
      score_seen = true;
    } else if (of_one_game && name == "start") {
      auto bytes = parse_number(value, 1, INT32_MAX);
      if (!bytes || static_cast<size_t>(*bytes) != state_byte_count()) {
        return "a start state of " + quote(value) + " bytes; this game's state has " +
               std::to_string(state_byte_count());
      }
      header.start_bytes = static_cast<size_t>(*bytes);
      start_seen = true;
    } else if (packed && name == "packed") {
      // Bounded by what zlib makes of the largest state at worst, so a file
      // cannot make the reader hold more.
      size_t most = packed_size_bound(state_byte_count());
      auto bytes = parse_number(value, 1, static_cast<int64_t>(most));
      if (!bytes) {
        return "a packed start state of " + quote(value) + " bytes; it packs to at most " + std::to_string(most);
      }
      header.packed_bytes = static_cast<size_t>(*bytes);
      packed_seen = true;
    } else if (packed && name == "delta") {
      // There is no seen flag for delta because it may be left out: reference_print then stays
      // empty and undo_reference leaves the unpacked state as it is.
      uint64_t print = 0;
      if (!parse_hash(value, print)) return "not a reference's fingerprint (16 hex digits): " + quote(value);
      header.reference_print = print;
    } else {
      return "an unknown header field " + quote(name);
    }
  }
  if (!version_seen) return std::string("the header has no version= field");
  if (of_one_game && !score_seen) return std::string("the header has no score= field");
  if (of_one_game && !start_seen) return std::string("the header has no start= field");
  if (packed && !packed_seen) return std::string("the header has no packed= field");
  return std::nullopt;
}

}  // namespace

// Looks at the first word alone, so a replay of another format or version still counts as one here
// and is turned down later by read_header, which can say why.
bool is_replay_first_line(std::string_view line) {
  std::vector<std::string_view> f = split_fields(line);
  return !f.empty() && f[0] == kMagic;
}

int32_t Replay::line_of(size_t index) const {
  auto flush_lines_before =
      static_cast<size_t>(std::upper_bound(flushes.begin(), flushes.end(), index) - flushes.begin());
  return static_cast<int32_t>(2 + static_cast<size_t>(start_lines) + opening.size() + index + flush_lines_before);
}

ReplayReader::ReplayReader(Replay& replay, StartReferenceSource source) : replay_(replay), source_(std::move(source)) {
  // The reader fills the caller's Replay through a reference, so that object must outlive it, and
  // whatever it held before is dropped here.
  replay_ = Replay{};
}

// The format is checked before the fields, since it decides which fields are allowed, and the
// version after them, since it is one of the fields.
std::optional<FileError> ReplayReader::read_header(std::string_view line) {
  std::vector<std::string_view> f = split_fields(line);
  if (f.size() < 2 || f[0] != kMagic) return FileError{1, "not a zentharax replay: " + quote(line)};
  auto format = parse_number(f[1], kReplayFormat, kGameReplayFormat);
  if (!format) {
    return FileError{1, "recorded in replay format " + quote(f[1]) + "; this is zentharax " + ZX_VERSION +
                            ", which reads formats " + std::to_string(kReplayFormat) + " to " +
                            std::to_string(kGameReplayFormat) + " only"};
  }
  replay_.header.format = static_cast<int>(*format);
  if (auto what = read_header_fields(f, replay_.header)) return FileError{1, *what};
  // The version must match exactly: a replay holds inputs rather than pictures, so it has to be
  // played by the same game rules to give the same run.
  if (replay_.header.version != ZX_VERSION) {
    return FileError{1, "recorded by zentharax " + quote(replay_.header.version) + "; this is zentharax " + ZX_VERSION +
                            ", which would show a different game"};
  }
  return std::nullopt;
}

// The polls count of a flush or final line: every event so far stands at or
// before it, and every poll that handed out a key event has ended.
std::optional<FileError> ReplayReader::read_count(std::string_view count, int64_t& polls) {
  auto fail = [&](std::string what) { return FileError{line_number_, std::move(what)}; };
  auto read = parse_number(count, 0, INT32_MAX);
  if (!read) return fail("not a count of polls: " + quote(count));
  polls = *read;
  if (polls > kReplayMostPolls) {
    return fail("a run of " + std::to_string(polls) + " polls; a recording holds at most " +
                std::to_string(kReplayMostPolls) + " (10 hours at 60 a second)");
  }
  // The three checks differ by one at the edge. After a clock reading at poll 7 a count of 7 is
  // accepted, but after a key event at poll 7 the count must be at least 8, because that poll must
  // have ended.
  if (polls < last_poll_) {
    return fail("the run made " + std::to_string(polls) + " polls, but an event stands at poll " +
                std::to_string(last_poll_));
  }
  if (polls <= last_key_poll_) {
    return fail("the run made " + std::to_string(polls) + " polls, but a key event stands in poll " +
                std::to_string(last_key_poll_) + ", which never ended");
  }
  // Counts may repeat but not go down, which keeps flush_clock sorted by polls, as
  // write_replay_body needs it.
  if (polls < replay_.polls) {
    return fail("the run made " + std::to_string(polls) + " polls, but an earlier flush line says " +
                std::to_string(replay_.polls));
  }
  return std::nullopt;
}

std::optional<FileError> ReplayReader::read_line(std::string_view line) {
  // Counted before anything can fail, so that each error carries the number of the line it is
  // about, starting from 1.
  ++line_number_;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  auto fail = [&](std::string what) { return FileError{line_number_, std::move(what)}; };
  if (line.size() > kMaxLine) return fail("a line of more than " + std::to_string(kMaxLine) + " characters");
  if (line_number_ == 1) return read_header(line);
  if (replay_.complete) return fail("a line after the final line: " + quote(line));
  std::vector<std::string_view> f = split_fields(line);
  if (f.empty()) return fail("an empty line");
  bool packed = replay_.header.format == kGameReplayFormat;
  // Format 4's state is unpacked at its last start line.
  bool starting = replay_.start_state.size() < replay_.header.start_bytes;
  // While the start state is short of its size nothing but start lines is accepted, and afterwards
  // none is. Entries are therefore not stored before the state is whole, which check_game_start
  // relies on.
  if (f[0] == "start") {
    if (!starting) return fail("a start line after the start state: " + quote(line));
    if (f.size() != 2) {
      return fail(std::string("expected: start ") + (packed ? "BASE64" : "HEX") + ", got " + quote(line));
    }
    return packed ? read_packed_start(f[1]) : read_start(f[1]);
  }
  // In the packed format start_state stays empty until the last start line, so progress is told in
  // packed bytes there and in state bytes in the older hex form.
  if (starting) {
    return fail("the start state ends after " + std::to_string(packed ? packed_.size() : replay_.start_state.size()) +
                " of its " + std::to_string(packed ? replay_.header.packed_bytes : replay_.header.start_bytes) +
                (packed ? " packed bytes" : " bytes"));
  }

  if (f[0] == "opening") {
    if (!packed) return fail("an opening sound in a replay of format " + std::to_string(replay_.header.format));
    // Opening sounds must come before the input: line_of counts them all as standing ahead of the
    // first entry.
    if (!replay_.entries.empty() || !replay_.flushes.empty()) return fail("an opening sound after the game's input");
    return read_opening(f);
  }

  if (f[0] == "final" || f[0] == "flush") {
    int64_t polls = 0;
    if (f[0] == "flush") {
      // A flush line has two fields, or four with a clock reading. If there are four but the
      // reading is malformed, ms is empty and the line is refused below.
      auto ms = f.size() == 4 && f[2] == "clock" ? parse_number(f[3], 0, UINT32_MAX) : std::nullopt;
      if (f.size() != 2 && !ms) return fail("expected: flush POLLS [clock MILLISECONDS], got " + quote(line));
      if (auto error = read_count(f[1], polls)) return error;
      if (ms) replay_.flush_clock.push_back({static_cast<int32_t>(polls), static_cast<uint32_t>(*ms)});
      // Stores how many entries came before this flush line. Entries are only added while lines
      // are read, so the list is in ascending order and line_of can search it by halves.
      replay_.flushes.push_back(replay_.entries.size());
      // Marks the entries known to belong to finished polls; finish cuts the list back to this
      // point when there is no final line.
      flushed_entries_ = replay_.entries.size();
    } else {
      uint64_t starts = 0;
      // Format 4 carries the sound starts' fingerprint; older ones may not.
      if ((f.size() != 6 && f.size() != 8) || (packed && f.size() != 8) || f[2] != "state" || f[4] != "frame" ||
          !parse_hash(f[3], replay_.state_hash) || !parse_hash(f[5], replay_.frame_hash) ||
          (f.size() == 8 && (f[6] != "starts" || !parse_hash(f[7], starts)))) {
        return fail("expected: final POLLS state HASH frame HASH starts HASH (16 hex digits), got " + quote(line));
      }
      if (f.size() == 8) replay_.starts_hash = starts;
      if (auto error = read_count(f[1], polls)) return error;
      // A whole run's recorder flushes at least once a second: its final
      // count cannot be far past the last flush (or the start).
      if (replay_.header.format == kReplayFormat && polls - replay_.polls > kReplayMostPollsAfterFlush) {
        return fail("the run made " + std::to_string(polls) + " polls, but its last flush line says " +
                    std::to_string(replay_.polls) + ", and a recording flushes at least once a second");
      }
      replay_.complete = true;
    }
    replay_.polls = static_cast<int32_t>(polls);
    return std::nullopt;
  }

  auto poll = parse_number(f[0], 0, INT32_MAX);
  if (!poll) return fail("not a poll number: " + quote(f[0]));
  // Equal poll numbers are fine, since one poll can hand out several events; only a step back is
  // refused.
  if (*poll < last_poll_) {
    return fail("out of order: poll " + std::to_string(*poll) + " after poll " + std::to_string(last_poll_));
  }
  ReplayEntry entry{static_cast<int32_t>(*poll), 0, ReplayKind::clock, 0};
  if (f.size() >= 2 && f[1] == "clock") {
    auto ms = f.size() == 3 ? parse_number(f[2], 0, UINT32_MAX) : std::nullopt;
    if (!ms) return fail("expected: POLL clock MILLISECONDS (0 to 4294967295), got " + quote(line));
    entry.value = static_cast<uint32_t>(*ms);
  } else if (f.size() >= 2 && f[1] == "voice") {
    entry.kind = ReplayKind::voice;
    auto voice = f.size() == 4 ? parse_number(f[2], 0, 4) : std::nullopt;
    auto level = f.size() == 4 ? parse_number(f[3], INT32_MIN, INT32_MAX) : std::nullopt;
    if (!voice || !level) return fail("expected: POLL voice VOICE(0 to 4) LEVEL, got " + quote(line));
    entry.code = static_cast<uint8_t>(*voice);
    // The level is signed but the entry's value is not: -1 is kept as 4294967295, and replay_line
    // casts it back to -1 when writing.
    entry.value = static_cast<uint32_t>(static_cast<int32_t>(*level));
  } else {
    if (f.size() != 3 || (f[2] != "down" && f[2] != "up")) {
      return fail("expected: POLL SCANCODE down|up, POLL clock MS or POLL voice V LEVEL, got " + quote(line));
    }
    auto scancode = parse_number(f[1], 0, 255);
    if (!scancode) return fail("not a scancode 0 to 255: " + quote(f[1]));
    entry.kind = f[2] == "down" ? ReplayKind::key_down : ReplayKind::key_up;
    entry.code = static_cast<uint8_t>(*scancode);
  }
  last_poll_ = entry.poll;
  // Kept apart from last_poll_ because read_count is stricter about key events than about clock
  // and voice readings.
  if (is_key_event(entry)) last_key_poll_ = entry.poll;
  replay_.entries.push_back(entry);
  return std::nullopt;
}

// Whole lines of two hex digits a byte, as many as the line holds.
std::optional<FileError> ReplayReader::read_start(std::string_view hex) {
  // Each line must be full except the last, which holds what remains. The exact length also
  // guarantees an even number of digits, so hex[i + 1] below stays within the line.
  size_t wanted = std::min(kStartBytesPerLine, replay_.header.start_bytes - replay_.start_state.size());
  if (hex.size() != 2 * wanted) {
    return FileError{line_number_, "expected " + std::to_string(wanted) + " bytes of the start state, got " +
                                       std::to_string(hex.size()) + " hex digits"};
  }
  auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  for (size_t i = 0; i < hex.size(); i += 2) {
    int high = digit(hex[i]);
    int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return FileError{line_number_, "not hex digits: " + quote(hex.substr(i, 2))};
    replay_.start_state.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  ++replay_.start_lines;
  return std::nullopt;
}

// Whole lines of base64, kPackedCharsPerLine characters but the last; the
// state is unpacked from the last.
std::optional<FileError> ReplayReader::read_packed_start(std::string_view base64) {
  size_t left = replay_.header.packed_bytes - packed_.size();
  // Base64 takes 4 characters for each 3 bytes begun. With 10 bytes left, (10 + 2) / 3 * 4 = 16
  // characters are wanted.
  size_t wanted = std::min(kPackedCharsPerLine, (left + 2) / 3 * 4);
  if (base64.size() != wanted) {
    return FileError{line_number_, "expected " + std::to_string(wanted) +
                                       " base64 characters of the packed start state, got " +
                                       std::to_string(base64.size())};
  }
  size_t before = packed_.size();
  // The length of the text does not settle the number of bytes, because padding can hide one or
  // two. For 10 bytes left, 16 characters must end in two padding signs; text that gives 11 or 12
  // bytes is refused, and so is padding in a full line before the last.
  if (!read_base64(base64, packed_) || packed_.size() - before != std::min(left, kPackedCharsPerLine / 4 * 3)) {
    return FileError{line_number_, "not base64 of the packed start state: " + quote(base64)};
  }
  ++replay_.start_lines;
  if (packed_.size() < replay_.header.packed_bytes) return std::nullopt;
  // Unpacking waits for the last line because the deflate data is handed over in one piece. On
  // failure the state is emptied, so no partly filled one is left behind.
  if (auto why = inflate_bytes(packed_, replay_.header.start_bytes, replay_.start_state)) {
    replay_.start_state.clear();
    return FileError{line_number_, "the packed start state does not unpack: " + *why};
  }
  // Must follow the unpacking: with a delta field the unpacked bytes are a difference from the
  // reference and not yet a state.
  if (auto why = undo_reference()) {
    replay_.start_state.clear();
    return FileError{line_number_, *why};
  }
  packed_.clear();
  packed_.shrink_to_fit();
  return std::nullopt;
}

std::optional<std::string> ReplayReader::undo_reference() {
  // The source is asked only when the header names a fingerprint, so a replay packed without a
  // reference needs no fresh game to be made.
  if (!replay_.header.reference_print) return std::nullopt;
  StartReference reference;
  if (auto why = source_(reference)) {
    return "the start state is packed against a fresh game's state, which cannot be made here: " + *why;
  }
  // Both the fingerprint and the size must agree. Against another reference the difference would
  // turn into a state that was never recorded, with nothing in the bytes themselves to show it.
  if (reference.print != *replay_.header.reference_print || reference.bytes.size() != replay_.start_state.size()) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "the start state is packed against a fresh game of other data files (fingerprint %016" PRIx64
                  "; the data files here make %016" PRIx64 ")",
                  *replay_.header.reference_print, reference.print);
    return std::string(line);
  }
  // The same call made the difference in game_replay_opening, so applying it a second time brings
  // the state back.
  apply_start_reference(replay_.start_state, reference);
  return std::nullopt;
}

namespace {

// A float as printf's %.9g writes it, finite and within [low, high].
std::optional<float> parse_float(std::string_view text, float low, float high) {
  // strtof by itself would also accept leading blanks, hexadecimal floats, inf and nan; the list
  // of characters keeps them out.
  if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789+-.e") != std::string_view::npos) {
    return std::nullopt;
  }
  // A string_view need not end in a zero byte, which strtof needs to know where to stop.
  std::string copy(text);
  char* end = nullptr;
  float value = std::strtof(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || !std::isfinite(value) || value < low || value > high) return std::nullopt;
  return value;
}

// Levels and rates a start of the game's own never leaves: the callback mixes
// them without overflow.
constexpr int64_t kMostLevel = 1000;
constexpr float kMostRate = 1.0e6f;
constexpr size_t kMostOpeningSounds = 8;

}  // namespace

std::optional<FileError> ReplayReader::read_opening(const std::vector<std::string_view>& f) {
  auto fail = [&](std::string what) { return FileError{line_number_, std::move(what)}; };
  if (replay_.opening.size() == kMostOpeningSounds) {
    return fail("more than " + std::to_string(kMostOpeningSounds) + " opening sounds");
  }
  SoundStart s{};
  if (f.size() >= 2 && f[1] == "sample") {
    bool named = f.size() == 6 && f[2] == "at" && f[4] == "for";
    auto pos = named ? parse_number(f[3], 0, kSampleAreaSize) : std::nullopt;
    auto length = named ? parse_number(f[5], 0, kSampleAreaSize) : std::nullopt;
    // Each number is bounded by the area's size before they are added as 64-bit values, so the sum
    // cannot overflow. A sample may end exactly at the area's end.
    if (!pos || !length || *pos + *length > kSampleAreaSize) {
      return fail("expected: opening sample at POSITION for SAMPLES within the sample area's " +
                  std::to_string(kSampleAreaSize) + " entries, got " + quote(f.size() > 3 ? f[3] : ""));
    }
    s.voice = SoundStart::kSamplePlayer;
    s.sample_pos = static_cast<int32_t>(*pos);
    s.sample_length = static_cast<int32_t>(*length);
  } else {
    const char* names[] = {"voice", "level", "frequency", "duration", "decay", "slide"};
    bool named = f.size() == 13;
    // Names and values alternate after the first word: names stand at 1, 3, up to 11, values at 2,
    // 4, up to 12, which makes 1 + 2 * 6 = 13 fields.
    for (size_t i = 0; named && i < std::size(names); ++i) named = f[1 + 2 * i] == names[i];
    auto voice = named ? parse_number(f[2], 0, kVoiceSlots - 1) : std::nullopt;
    auto level = named ? parse_number(f[4], 0, kMostLevel) : std::nullopt;
    auto frequency = named ? parse_float(f[6], -kMostRate, kMostRate) : std::nullopt;
    auto duration = named ? parse_float(f[8], -kMostRate, kMostRate) : std::nullopt;
    // Decay is the one rate that may not be negative; frequency, duration and slide may go as far
    // below zero as above.
    auto decay = named ? parse_float(f[10], 0.0f, kMostRate) : std::nullopt;
    auto slide = named ? parse_float(f[12], -kMostRate, kMostRate) : std::nullopt;
    if (!voice || !level || !frequency || !duration || !decay || !slide) {
      return fail("expected: opening voice V(0 to 4) level L(0 to 1000) frequency F duration D decay X slide S, got " +
                  quote(f.size() > 1 ? f[1] : ""));
    }
    s = {static_cast<int32_t>(*voice), static_cast<int32_t>(*level), *frequency, *duration, *decay, *slide, 0, 0};
  }
  replay_.opening.push_back(s);
  return std::nullopt;
}

// Called once after the last whole line. cut says that the input ended in bytes without a line
// end, which matters here only for telling an empty input from one whose first line is unfinished.
std::optional<FileError> ReplayReader::finish(bool cut) {
  if (line_number_ == 0 && !cut) return FileError{1, "empty: not a zentharax replay"};
  if (line_number_ == 0) return FileError{1, "not a zentharax replay: its first line has no end"};
  // A replay of one game must be whole, whereas one of format kReplayFormat may stop early, as
  // after a crash, and is played up to its last flush line.
  if (replay_.header.of_one_game() && !replay_.complete) {
    return FileError{line_number_ + 1, "a game's replay without its final line: cut short"};
  }
  if (replay_.header.of_one_game()) {
    if (auto bad = check_game_start(replay_)) return bad;
  }
  // With 10 entries read and the last flush line after the seventh, the last 3 are dropped; polls
  // already holds that flush line's count.
  if (!replay_.complete) {
    // Entries after the last flush line belong to polls the file does not
    // say have ended.
    replay_.entries.resize(flushed_entries_);
  }
  return std::nullopt;
}

std::optional<FileError> check_game_start(const Replay& replay) {
  // The game is played on from this state: one it can never reach (a
  // sprite, a pool index, the text cursor out of range) is refused.
  auto start = std::make_unique<GameState>();
  state_from_bytes(replay.start_state, *start);
  std::string broken = check_start_state(*start);
  if (!broken.empty()) return FileError{2, "a start state no game reaches: " + broken};
  return std::nullopt;
}

// Reads a replay held in memory as a whole. The first error ends the reading, and replay then
// keeps what was read before it.
std::optional<FileError> parse_replay(std::string_view text, Replay& replay, const StartReferenceSource& source) {
  ReplayReader reader(replay, source);
  LineReader lines(text);
  while (auto line = lines.next()) {
    // A last line cut short is dropped, unless it is too long for any line.
    if (lines.cut() && line->size() <= kMaxLine) return reader.finish(true);
    if (auto error = reader.read_line(*line)) return error;
  }
  return reader.finish(false);
}

namespace {

// The shortest line an entry takes: "0 0 up".
constexpr size_t kShortestEntryLine = 6;

// Hands each line of the file to take, without its line end, whole however
// the reads cut it, until take returns an error. A line that grows past
// kMaxLine is handed over as soon as it does, cut there, so it is refused
// (or passed over) rather than held whole. cut tells that the file ended in
// bytes without a line end; total is the bytes read.
template <typename Take>
std::optional<FileError> for_each_line(std::FILE* in, Take take, bool& cut, int64_t& total) {
  std::string line;       // a line so far, when it spans two reads
  bool too_long = false;  // the line so far was handed over already
  char buffer[65536];
  size_t got = 0;
  total = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    total += static_cast<int64_t>(got);
    LineReader lines(std::string_view(buffer, got));
    while (auto piece = lines.next()) {
      std::optional<FileError> bad;
      // The rest of a line already handed over is passed by, piece after piece, until one comes
      // that has its line end.
      if (too_long) {
        too_long = lines.cut();
      } else if (lines.cut()) {
        line.append(*piece);
      } else if (line.empty()) {
        // A line that lies within one read is handed over straight from the buffer, without a
        // copy; the view is good only during the call.
        bad = take(*piece);
      } else {
        // Joins a line split between reads: if one read ends in "12 clo" and the next begins with
        // "ck 5", take gets "12 clock 5" once.
        line.append(*piece);
        bad = take(std::string_view(line));
        line.clear();
      }
      if (bad) return bad;
    }
    // Checked after each read, so the joined line can hold at most kMaxLine characters plus one
    // buffer. too_long then keeps its remainder from being taken for a new line.
    if (line.size() > kMaxLine) {
      if (auto bad = take(std::string_view(line))) return bad;
      line.clear();
      too_long = true;
    }
    // Stops a file that goes on growing. No error is returned for this: the callers compare total
    // with the limit themselves.
    if (total > kReplayMaxBytes) break;
  }
  cut = !line.empty() || too_long;
  return std::nullopt;
}

// A line no replay holds after its first: blank, too long, or beginning with
// what no line of the format begins with (a poll number, start, opening,
// flush, final). The file is refused there at the latest.
bool refused_anyway(std::string_view line) {
  if (line.size() > kMaxLine) return true;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return true;
  char c = line[first];
  // Deliberately looser than read_line: true means that the line is sure to be refused, while
  // false promises nothing, so the second pass still checks it in full.
  return !((c >= '0' && c <= '9') || c == 's' || c == 'o' || c == 'f');
}

// The replay in a file opened for reading: its header first, then, with room
// for as many entries as the rest of its lines could hold, the rest.
std::optional<FileError> read_replay_file(std::FILE* in, ReplayReader& reader, Replay& replay, bool& cut,
                                          int64_t& total) {
  size_t lines = 0;
  size_t entry_lines = 0;
  std::optional<FileError> bad;
  // Only the header is read on this pass: a file that is no replay of this
  // game is refused before anything is made room for. The count stops at a
  // line that is refused anyway (a gigabyte of blank lines is refused at
  // once), and the second pass meets it.
  bool stopped = false;
  bad = for_each_line(
      in,
      [&](std::string_view line) -> std::optional<FileError> {
        if (++lines == 1) return reader.read_line(line);
        stopped = refused_anyway(line);
        // This empty error serves only to stop for_each_line. It is taken back below, and the
        // second pass gives the real message with its line number.
        if (stopped) return FileError{};
        // Counts too many rather than too few: flush and start lines are included, but a line
        // under 6 characters cannot be an entry. A surplus costs some memory, while the list does
        // not have to grow during the second pass.
        entry_lines += line.size() >= kShortestEntryLine;
        return std::nullopt;
      },
      cut, total);
  if (stopped) bad.reset();
  if (bad || total > kReplayMaxBytes) return bad;
  // No line was handed over, so the file is empty or its only line has no end; finish picks the
  // message by cut.
  if (lines == 0) return reader.finish(cut);
  replay.entries.reserve(entry_lines);
  std::rewind(in);
  // The second pass counts from the start again so that its first line, the header, can be
  // recognised and passed over.
  lines = 0;
  bad = for_each_line(
      in, [&](std::string_view line) { return ++lines == 1 ? std::nullopt : reader.read_line(line); }, cut, total);
  if (bad || total > kReplayMaxBytes) return bad;
  return reader.finish(cut);
}

}  // namespace

bool load_replay(const std::string& path, Replay& replay, std::string& error, const StartReferenceSource& source) {
  InputFile opened;
  std::string why;
  if (!open_input_file(path, kReplayMaxBytes, opened, why)) {
    error = path + ": cannot be read: " + why;
    return false;
  }
  std::FILE* in = opened.file;
  std::optional<FileError> bad;
  bool cut = false;
  int64_t total = 0;
  bool memory = true;
  try {
    ReplayReader reader(replay, source);
    bad = read_replay_file(in, reader, replay, cut, total);
  } catch (const std::bad_alloc&) {
    // More than this machine will give: said of the file, as any fault of
    // it is, and nothing of it kept.
    memory = false;
  }
  // errno is taken before fclose, which may change it.
  int read_error = std::ferror(in) ? errno : 0;
  std::fclose(in);
  // After a fault or a lack of memory the caller gets an empty replay rather than the lines read
  // so far.
  if (!memory || bad) replay = Replay{};
  // A read error is reported ahead of the others, because a fault found in the text may be no more
  // than its consequence.
  if (read_error != 0) {
    error = path + ": cannot be read: " + std::strerror(read_error);
    return false;
  }
  if (!memory) {
    error = path + ": cannot be read: more than the memory there is to hold it";
    return false;
  }
  // The limit was given when the file was opened, but a file can grow afterwards; total counts the
  // bytes that really came.
  if (!bad && total > kReplayMaxBytes) {
    error = path + ": cannot be read: grew larger than " + size_in_words(kReplayMaxBytes) + " while read";
    return false;
  }
  if (bad) {
    error = located(path, *bad);
    return false;
  }
  return true;
}

// Carries the version and no more, since the reader refuses score, start, packed and delta fields
// in this format.
std::string replay_header() {
  return std::string(kMagic) + " " + std::to_string(kReplayFormat) + " version=" + ZX_VERSION + "\n";
}

// Writes what stands before a game's input: header, packed start state and opening sounds, in the
// order read_line demands. Without a reference the state is packed as it is and the delta field is
// left out.
std::string game_replay_opening(int32_t score, const std::vector<uint8_t>& state,
                                const std::vector<SoundStart>& opening, const StartReference* reference) {
  std::vector<uint8_t> difference = state;
  if (reference) apply_start_reference(difference, *reference);
  std::vector<uint8_t> packed = deflate_bytes(difference);
  // start gives the size of the unpacked state and packed that of the deflated bytes before
  // base64; the reader works out the length of each start line from the latter.
  std::string text = std::string(kMagic) + " " + std::to_string(kGameReplayFormat) + " version=" + ZX_VERSION +
                     " score=" + std::to_string(score) + " start=" + std::to_string(state.size()) +
                     " packed=" + std::to_string(packed.size());
  if (reference) {
    char print[32];
    std::snprintf(print, sizeof print, " delta=%016" PRIx64, reference->print);
    text += print;
  }
  text += "\n";
  std::string base64 = base64_text(packed);
  // Cuts the text into full lines with a shorter last one, exactly the lengths read_packed_start
  // works out for itself.
  for (size_t i = 0; i < base64.size(); i += kPackedCharsPerLine) {
    text += "start " + base64.substr(i, kPackedCharsPerLine) + "\n";
  }
  char line[200];
  for (const SoundStart& s : opening) {
    if (s.voice == SoundStart::kSamplePlayer) {
      std::snprintf(line, sizeof line, "opening sample at %d for %d\n", s.sample_pos, s.sample_length);
    } else {
      // Nine significant digits are enough to bring any finite float back exactly, and the longest
      // such text stays under the 20 characters parse_float allows.
      std::snprintf(line, sizeof line, "opening voice %d level %d frequency %.9g duration %.9g decay %.9g slide %.9g\n",
                    s.voice, s.level, static_cast<double>(s.frequency), static_cast<double>(s.duration),
                    static_cast<double>(s.decay), static_cast<double>(s.slide));
    }
    text += line;
  }
  return text;
}

// Goes with replay_start_lines, which writes the state in hex; this format has no packed field,
// and the reader takes its start lines through read_start.
std::string old_game_replay_header(int32_t score, size_t start_bytes) {
  return std::string(kMagic) + " " + std::to_string(kOldGameReplayFormat) + " version=" + ZX_VERSION +
         " score=" + std::to_string(score) + " start=" + std::to_string(start_bytes) + "\n";
}

std::string replay_start_lines(const std::vector<uint8_t>& state) {
  static const char kDigits[] = "0123456789abcdef";
  std::string lines;
  // Two digits a byte, and 7 more characters a line for the word start, its blank and the line
  // end.
  lines.reserve(state.size() * 2 + (state.size() / kStartBytesPerLine + 1) * 7);
  for (size_t i = 0; i < state.size(); ++i) {
    // The line end is put before each line but the first, and the last one is added after the
    // loop. An empty state gives no text at all, not even a bare start.
    if (i % kStartBytesPerLine == 0) lines += i == 0 ? "start " : "\nstart ";
    // The high half comes first: 58 is 3 * 16 + 10 and is written as 3a, which read_start turns
    // back with high * 16 + low.
    lines += kDigits[state[i] >> 4];
    lines += kDigits[state[i] & 15];
  }
  if (!state.empty()) lines += '\n';
  return lines;
}

// The counterpart of the entry part of read_line: what it writes must be accepted there, so a
// change to one needs the same change in the other.
std::string replay_line(const ReplayEntry& entry) {
  std::string line = std::to_string(entry.poll) + " ";
  switch (entry.kind) {
    case ReplayKind::key_down:
      return line + std::to_string(entry.code) + " down\n";
    case ReplayKind::key_up:
      return line + std::to_string(entry.code) + " up\n";
    case ReplayKind::clock:
      return line + "clock " + std::to_string(entry.value) + "\n";
    case ReplayKind::voice:
      return line + "voice " + std::to_string(entry.code) + " " + std::to_string(static_cast<int32_t>(entry.value)) +
             "\n";
  }
  return line;
}

// Without a clock reading the line has two fields, the shorter of the two forms read_line takes.
std::string replay_flush_line(int32_t polls, std::optional<uint32_t> clock_ms) {
  std::string line = "flush " + std::to_string(polls);
  if (clock_ms) line += " clock " + std::to_string(*clock_ms);
  return line + "\n";
}

void write_replay_body(const std::vector<ReplayEntry>& entries, const std::vector<Replay::FlushClock>& readings,
                       int32_t first_poll, size_t entries_end, int32_t polls, ReplayBodyWritten& written,
                       std::string& text) {
  // Writes the readings whose count is not above poll, and needs them sorted by it. A count of 5
  // says that polls 0 to 4 are whole, so its flush line goes after entries of poll 4 and before
  // those of poll 5; behind a key event of poll 5, read_count would refuse it.
  auto readings_up_to = [&](int32_t poll) {
    for (; written.readings < readings.size() && readings[written.readings].polls <= poll; ++written.readings) {
      const Replay::FlushClock& c = readings[written.readings];
      text += replay_flush_line(c.polls - first_poll, c.ms);
    }
  };
  // written remembers how far both lists have got, so a later call with more entries goes on where
  // this one stopped and repeats nothing.
  for (; written.entries < entries_end; ++written.entries) {
    ReplayEntry e = entries[written.entries];
    readings_up_to(e.poll);
    // Polls are counted from first_poll in the text: with 600 as the first, an entry at 612 is
    // written as 12. Entries from before first_poll must not be passed, as the reader takes no
    // negative poll.
    e.poll -= first_poll;
    text += replay_line(e);
  }
  // Adds the readings that come after the last entry; any beyond polls are left for a later call.
  readings_up_to(polls);
}

// Turns a whole replay back into text. Flush lines are made from flush_clock, so those read
// without a clock reading are not written again, and line numbers can differ from the text it came
// from.
std::string written_game_replay(const Replay& replay, const StartReference* reference) {
  std::string text = game_replay_opening(replay.header.score, replay.start_state, replay.opening, reference);
  ReplayBodyWritten written;
  write_replay_body(replay.entries, replay.flush_clock, 0, replay.entries.size(), replay.polls, written, text);
  return text + replay_final_line(replay.polls, {replay.state_hash, replay.frame_hash, replay.starts_hash});
}

std::string replay_final_line(int32_t polls, const Fingerprints& prints) {
  char line[128];
  // The zeros in front matter: parse_hash refuses anything but 16 digits, so a small fingerprint
  // has to be padded.
  int length = std::snprintf(line, sizeof line, "final %" PRId32 " state %016" PRIx64 " frame %016" PRIx64, polls,
                             prints.state, prints.frame);
  // Appended only when known. The reader needs it in kGameReplayFormat and lets older formats do
  // without.
  if (prints.starts) {
    std::snprintf(line + length, sizeof line - static_cast<size_t>(length), " starts %016" PRIx64, *prints.starts);
  }
  return std::string(line) + "\n";
}
