#include "replay/replay_file.h"

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::string_view kMagic = "zentharax-replay";

std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    size_t end = line.find(' ', i);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(i, end - i));
    i = end;
  }
  return fields;
}

// Plain decimal digits (a leading minus where allowed), nothing else, within
// [low, high].
bool parse_number(std::string_view text, int64_t low, int64_t high, int64_t& value) {
  if (text.empty() || text.size() > 11) return false;
  size_t digits_from = text[0] == '-' ? 1 : 0;
  if (digits_from == text.size()) return false;
  for (size_t i = digits_from; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

bool parse_hash(std::string_view text, uint64_t& value) {
  if (text.size() != 16) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return ec == std::errc() && end == text.data() + text.size();
}

std::string quoted(std::string_view text) {
  constexpr size_t kShown = 40;
  std::string shown;
  for (char c : text.substr(0, kShown)) shown += (c >= 32 && c < 127) ? c : '?';
  return "'" + shown + (text.size() > kShown ? "...'" : "'");
}

std::optional<ReplayError> parse_header(std::string_view line) {
  std::vector<std::string_view> f = split_fields(line);
  if (f.size() != 3 || f[0] != kMagic) return ReplayError{1, "not a zentharax replay: " + quoted(line)};
  if (f[1] != std::to_string(kReplayFormat) || f[2] != ZX_VERSION) {
    return ReplayError{1, "recorded by zentharax " + quoted(f[2]) + " in replay format " + quoted(f[1]) +
                              "; this is zentharax " + ZX_VERSION + " (format " + std::to_string(kReplayFormat) +
                              "), which would show a different game"};
  }
  return std::nullopt;
}

}  // namespace

std::optional<ReplayError> parse_replay(std::string_view text, Replay& replay) {
  replay = Replay{};
  if (text.empty()) return ReplayError{1, "empty: not a zentharax replay"};
  bool final_seen = false;
  int32_t last_poll = 0;
  int64_t last_key_poll = -1;
  int line_number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto fail = [&](std::string what) { return ReplayError{line_number, std::move(what)}; };

    if (line_number == 1) {
      if (auto error = parse_header(line)) return error;
      continue;
    }
    if (final_seen) return fail("a line after the final line: " + quoted(line));
    std::vector<std::string_view> f = split_fields(line);
    if (f.empty()) return fail("an empty line");

    if (f[0] == "final") {
      int64_t polls = 0;
      if (f.size() != 6 || f[2] != "state" || f[4] != "frame" || !parse_number(f[1], 0, INT32_MAX, polls) ||
          !parse_hash(f[3], replay.state_hash) || !parse_hash(f[5], replay.frame_hash)) {
        return fail("expected: final POLLS state HASH frame HASH (16 hex digits), got " + quoted(line));
      }
      if (polls < last_poll) {
        return fail("the run made " + std::to_string(polls) + " polls, but an event stands at poll " +
                    std::to_string(last_poll));
      }
      if (polls <= last_key_poll) {
        return fail("the run made " + std::to_string(polls) + " polls, but a key event stands in poll " +
                    std::to_string(last_key_poll) + ", which never ended");
      }
      replay.polls = static_cast<int32_t>(polls);
      final_seen = true;
      continue;
    }

    int64_t poll = 0;
    if (!parse_number(f[0], 0, INT32_MAX, poll)) return fail("not a poll number: " + quoted(f[0]));
    if (poll < last_poll) {
      return fail("out of order: poll " + std::to_string(poll) + " after poll " + std::to_string(last_poll));
    }
    ReplayEntry entry{static_cast<int32_t>(poll), ReplayKind::clock, 0, 0, line_number};
    int64_t number = 0;
    if (f.size() >= 2 && f[1] == "clock") {
      if (f.size() != 3 || !parse_number(f[2], 0, UINT32_MAX, entry.value)) {
        return fail("expected: POLL clock MILLISECONDS (0 to 4294967295), got " + quoted(line));
      }
    } else if (f.size() >= 2 && f[1] == "voice") {
      entry.kind = ReplayKind::voice;
      if (f.size() != 4 || !parse_number(f[2], 0, 4, number) ||
          !parse_number(f[3], INT32_MIN, INT32_MAX, entry.value)) {
        return fail("expected: POLL voice VOICE(0 to 4) LEVEL, got " + quoted(line));
      }
      entry.code = static_cast<uint8_t>(number);
    } else {
      if (f.size() != 3 || (f[2] != "down" && f[2] != "up")) {
        return fail("expected: POLL SCANCODE down|up, POLL clock MS or POLL voice V LEVEL, got " + quoted(line));
      }
      if (!parse_number(f[1], 0, 255, number)) return fail("not a scancode 0 to 255: " + quoted(f[1]));
      entry.kind = f[2] == "down" ? ReplayKind::key_down : ReplayKind::key_up;
      entry.code = static_cast<uint8_t>(number);
    }
    last_poll = entry.poll;
    if (is_key_event(entry)) last_key_poll = entry.poll;
    replay.entries.push_back(entry);
  }
  if (!final_seen) return ReplayError{line_number + 1, "ends before its final line: the recording is cut short"};
  return std::nullopt;
}

bool load_replay(const std::string& path, Replay& replay, std::string& error) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    error = path + ": cannot be read: " + std::strerror(errno);
    return false;
  }
  std::string text;
  char buffer[65536];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, got);
  int read_error = std::ferror(in) ? errno : 0;
  std::fclose(in);
  if (read_error != 0) {
    error = path + ": cannot be read: " + std::strerror(read_error);
    return false;
  }
  if (auto e = parse_replay(text, replay)) {
    error = path + ":" + std::to_string(e->line) + ": " + e->what;
    return false;
  }
  return true;
}

std::string replay_header() {
  return std::string(kMagic) + " " + std::to_string(kReplayFormat) + " " + ZX_VERSION + "\n";
}

std::string replay_line(const ReplayEntry& entry) {
  std::string line = std::to_string(entry.poll) + " ";
  switch (entry.kind) {
    case ReplayKind::key_down: return line + std::to_string(entry.code) + " down\n";
    case ReplayKind::key_up: return line + std::to_string(entry.code) + " up\n";
    case ReplayKind::clock: return line + "clock " + std::to_string(entry.value) + "\n";
    case ReplayKind::voice: return line + "voice " + std::to_string(entry.code) + " " + std::to_string(entry.value) + "\n";
  }
  return line;
}

std::string replay_final_line(int32_t polls, uint64_t state_hash, uint64_t frame_hash) {
  char line[96];
  std::snprintf(line, sizeof line, "final %" PRId32 " state %016" PRIx64 " frame %016" PRIx64 "\n", polls, state_hash,
                frame_hash);
  return line;
}
