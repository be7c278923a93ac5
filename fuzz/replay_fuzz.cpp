// Any bytes as a replay file: the reader never reads past the text, reports a
// line that exists in the file or just after it, and what it accepts is in
// order, in range, and reads back the same once written out again, whole or
// cut short; a game's replay with its whole start state, and never cut. A
// start state packed against a fresh game's state is read through the one
// the data files beside the target make, made once. The same bytes as a
// file, read by load_replay, come to the same replay or the same error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

#include "replay/replay_file.h"
#include "replay/start_reference.h"

namespace {

const StartReference& reference() {
  static const StartReference made = [] {
    StartReference r;
    if (auto why = make_start_reference(r)) {
      std::fprintf(stderr, "replay_fuzz: no fresh game's state to read start states against: %s\n", why->c_str());
      std::abort();
    }
    return r;
  }();
  return made;
}

std::optional<std::string> given_reference(StartReference& out) {
  out = reference();
  return std::nullopt;
}

bool same_entries(const Replay& a, const Replay& b) {
  if (a.entries.size() != b.entries.size()) return false;
  for (size_t i = 0; i < a.entries.size(); ++i) {
    const ReplayEntry& x = a.entries[i];
    const ReplayEntry& y = b.entries[i];
    if (x.poll != y.poll || x.kind != y.kind || x.code != y.code || x.value != y.value) return false;
  }
  return true;
}

// The bytes written to a file of this process's own, and read back by the
// loader: the error it gives, or "" with the replay.
std::string loaded(std::string_view text, Replay& replay, std::string& path) {
  static const std::string file =
      (std::filesystem::temp_directory_path() / ("replay_fuzz-" + std::to_string(getpid()) + ".replay")).string();
  path = file;
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "replay_fuzz: %s cannot be written\n", file.c_str());
    std::abort();
  }
  std::string error;
  bool read = load_replay(file, replay, error, given_reference);
  std::remove(file.c_str());
  return read ? "" : error;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Replay replay;
  auto error = parse_replay(text, replay, given_reference);
  Replay from_file;
  std::string path;
  std::string file_error = loaded(text, from_file, path);
  if (error ? file_error != located(path, *error) : !file_error.empty()) std::abort();
  if (!error && (!same_entries(replay, from_file) || from_file.polls != replay.polls ||
                 from_file.complete != replay.complete || from_file.start_state != replay.start_state ||
                 from_file.flushes != replay.flushes || from_file.opening.size() != replay.opening.size())) {
    std::abort();
  }
  if (error) {
    long lines = 1;
    for (char c : text) lines += c == '\n';
    if (error->line < 1 || error->line > lines + 1 || error->what.empty()) std::abort();
    if (error->what.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  if (replay.start_state.size() != replay.header.start_bytes) std::abort();
  if (replay.header.of_one_game() && !replay.complete) std::abort();
  // Written again in its own format.
  const ReplayHeader& h = replay.header;
  std::string again = h.format == kGameReplayFormat ? game_replay_opening(h.score, replay.start_state, replay.opening,
                                                                          h.reference_print ? &reference() : nullptr)
                      : h.format == kOldGameReplayFormat
                          ? old_game_replay_header(h.score, h.start_bytes) + replay_start_lines(replay.start_state)
                          : replay_header();
  int32_t last = 0;
  for (const ReplayEntry& e : replay.entries) {
    if (e.poll < last || e.poll > replay.polls) std::abort();
    if (e.kind == ReplayKind::voice && e.code > 4) std::abort();
    if (is_key_event(e) && e.poll >= replay.polls) std::abort();
    last = e.poll;
    again += replay_line(e);
  }
  // A flush at the end, as a whole run's recorder writes them (its final
  // count stands near its last flush).
  again += replay_flush_line(replay.polls);
  if (replay.complete) {
    again += replay_final_line(replay.polls, {replay.state_hash, replay.frame_hash, replay.starts_hash});
  }
  Replay reread;
  if (parse_replay(again, reread, given_reference) || reread.entries.size() != replay.entries.size()) std::abort();
  if (reread.header.reference_print != h.reference_print) std::abort();
  if (reread.complete != replay.complete || reread.start_state != replay.start_state) std::abort();
  if (reread.header.score != replay.header.score || reread.opening.size() != replay.opening.size()) std::abort();
  if (!same_entries(replay, reread)) std::abort();
  if (reread.polls != replay.polls ||
      (replay.complete && (reread.state_hash != replay.state_hash || reread.frame_hash != replay.frame_hash ||
                           reread.starts_hash != replay.starts_hash))) {
    std::abort();
  }
  return 0;
}
