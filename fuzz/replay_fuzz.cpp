// Any bytes as a replay file: the reader never reads past the text, reports a
// line that exists in the file or just after it, and what it accepts is in
// order, in range, and reads back the same once written out again, whole or
// cut short; a game's replay with its whole start state, and never cut. A
// start state packed against a fresh game's state is read through the one
// the data files beside the target make, made once.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Replay replay;
  auto error = parse_replay(text, replay, given_reference);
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
  again += replay.complete ? replay_final_line(replay.polls, {replay.state_hash, replay.frame_hash, replay.starts_hash})
                           : replay_flush_line(replay.polls);
  Replay reread;
  if (parse_replay(again, reread, given_reference) || reread.entries.size() != replay.entries.size()) std::abort();
  if (reread.header.reference_print != h.reference_print) std::abort();
  if (reread.complete != replay.complete || reread.start_state != replay.start_state) std::abort();
  if (reread.header.score != replay.header.score || reread.opening.size() != replay.opening.size()) std::abort();
  for (size_t i = 0; i < replay.entries.size(); ++i) {
    const ReplayEntry& a = replay.entries[i];
    const ReplayEntry& b = reread.entries[i];
    if (a.poll != b.poll || a.kind != b.kind || a.code != b.code || a.value != b.value) std::abort();
  }
  if (reread.polls != replay.polls ||
      (replay.complete && (reread.state_hash != replay.state_hash || reread.frame_hash != replay.frame_hash ||
                           reread.starts_hash != replay.starts_hash))) {
    std::abort();
  }
  return 0;
}
