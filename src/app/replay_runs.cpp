#include "app/replay_runs.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>

#include "app/error_lines.h"
#include "app/main_loop.h"
#include "app/program.h"
#include "enemies/setup.h"
#include "gfx/data_files.h"
#include "gfx/sprites.h"
#include "gfx/text.h"
#include "platform/durable_file.h"
#include "platform/file_names.h"
#include "platform/input_file.h"
#include "replay/recording_platform.h"
#include "replay/replay_file.h"
#include "replay/replaying_platform.h"
#include "replay/state_bytes.h"
#include "replay/state_hash.h"
#include "sound/synth.h"
#include "state/game_state.h"

namespace {

// Why path must not be recorded over, if it must not: --record writes a new
// file or over an older replay, never over anything else.
std::optional<std::string> kept_from_recording(const std::string& path) {
  std::error_code error;
  // Nothing there yet, or a directory, which opening it for writing names.
  auto status = std::filesystem::status(fs_path(path), error);
  if (!std::filesystem::exists(status) || std::filesystem::is_directory(status)) return std::nullopt;
  for (const char* name : kDataFileNames) {
    for (const std::string& dir : data_search_dirs()) {
      if (std::filesystem::equivalent(fs_path(path), fs_path(data_file_in(dir, name)), error)) {
        return std::string("the game's data file ") + name;
      }
    }
  }
  InputFile opened;
  std::string why;
  // The first line is all that is read, however large the file.
  if (!open_input_file(path, std::numeric_limits<int64_t>::max(), opened, why)) return why;
  char first[256] = "";
  bool empty = std::fgets(first, sizeof first, opened.file) == nullptr;
  std::fclose(opened.file);
  // An empty file holds nothing to lose.
  if (empty) return std::nullopt;
  std::string_view line(first);
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!is_replay_first_line(line)) return std::string("not a zentharax replay");
  return std::nullopt;
}

}  // namespace

int run_recorded(Platform& p, const std::string& path, const char* program, const RunExtras& extras) {
  auto cannot_write = [&](const std::string& why) {
    std::fprintf(stderr, "%s: %s: cannot be written: %s\n", program, path.c_str(), why.c_str());
    return 1;
  };
  if (auto kept = kept_from_recording(path)) {
    std::fprintf(stderr, "%s: %s: will not record over it: %s\n", program, path.c_str(), kept->c_str());
    return 1;
  }
  // A bad data file stops the program before the record file is touched, so
  // an older replay there is not lost to a run that never starts.
  if (!report_data_file(program, check_sprite_file()) || !report_data_file(program, check_font_file())) return 1;
  std::error_code error;
  if (std::filesystem::is_directory(fs_path(path), error)) return cannot_write(std::strerror(EISDIR));
  // Recorded beside it, created new (no link leads it elsewhere), and put in
  // its place once the run has begun. What a run killed before that left
  // beside it goes first.
  remove_abandoned_temporaries(path);
  std::string temporary;
  std::string why;
  std::FILE* out = create_temporary_beside(path, temporary, why);
  if (out == nullptr) return cannot_write(why);
  // The header written through to the file: a full disk shows now, not
  // after the run.
  if (std::fputs(replay_header().c_str(), out) < 0 || std::fflush(out) != 0) {
    int write_error = errno;
    std::fclose(out);
    std::remove(temporary.c_str());
    return cannot_write(std::strerror(write_error));
  }
  RecordingPlatform recorder(p, out, path, error_printer(program), temporary);
  int status = run_program(recorder, extras);
  if (recorder.polls() == 0) {
    // It never started (no display, no sound device): nothing is recorded,
    // and whatever was there stays.
    std::fclose(out);
    std::remove(temporary.c_str());
    return status;
  }
  recorder.finish();
  bool closed = std::fclose(out) == 0;
  if (!closed && !recorder.failed()) cannot_write(std::strerror(errno));
  if (recorder.failed() || !closed) return status != 0 ? status : 1;
  return status;
}

void begin_kept_game(const Replay& replay) {
  state_from_bytes(replay.start_state, game);
  // The synthesizer is not part of the state: set up as the run that
  // played the game had it, or every note would start silent.
  set_up_synth();
  for (const SoundStart& start : replay.opening) replay_sound_start(start);
}

void play_kept_pass(ReplayingPlatform& replayer, const Replay& replay) {
  run_pass();
  // A kept game ends at the latest in the pass its last ship is lost.
  if (game_over() && replay.complete && replayer.polls() < replay.polls) {
    replayer.depart("the game is over after " + std::to_string(replayer.polls()) + " polls; the recording goes on to " +
                    std::to_string(replay.polls));
  }
}

namespace {

// One game's passes from the state it began with, as many as it had.
int run_one_game(ReplayingPlatform& replayer, const Replay& replay, const std::string& caption) {
  return run_on_platform(replayer, caption, [&] {
    begin_kept_game(replay);
    // Ended as soon as it leaves the recording: what follows is not the
    // game that was kept, and a count of polls that lies would go on for
    // hours.
    while (replayer.polls() < replay.polls && replayer.following()) play_kept_pass(replayer, replay);
  });
}

}  // namespace

ReplayOutcome judge_replay(const ReplayingPlatform& replayer, const Replay& replay, int status, bool check_score) {
  ReplayOutcome outcome;
  outcome.status = status;
  outcome.left_early = replayer.left_early();
  if (outcome.status != 0 || outcome.left_early) return outcome;
  std::string departure = replayer.departure();
  if (!departure.empty()) {
    outcome.mismatch = "the replay left its recording: " + departure;
    return outcome;
  }
  if (!replay.complete) return outcome;
  char line[200];
  if (check_score && replay.header.of_one_game() && game.score != replay.header.score) {
    std::snprintf(line, sizeof line, "the replay ended with score %" PRId32 ", the recording says %" PRId32, game.score,
                  replay.header.score);
    outcome.mismatch = line;
    return outcome;
  }
  outcome.state_hash = hash_game_state();
  outcome.frame_hash = hash_frame();
  if (outcome.state_hash != replay.state_hash || outcome.frame_hash != replay.frame_hash) {
    std::snprintf(line, sizeof line,
                  "the replay ended with state %016" PRIx64 " frame %016" PRIx64
                  ", the recording with state %016" PRIx64 " frame %016" PRIx64,
                  outcome.state_hash, outcome.frame_hash, replay.state_hash, replay.frame_hash);
    outcome.mismatch = line;
    return outcome;
  }
  if (replay.starts_hash && replayer.starts() != *replay.starts_hash) {
    std::snprintf(line, sizeof line,
                  "the replay's sound starts have the fingerprint %016" PRIx64 ", the recording's %016" PRIx64,
                  replayer.starts(), *replay.starts_hash);
    outcome.mismatch = line;
  }
  return outcome;
}

ReplayOutcome play_replay(Platform& p, const Replay& replay, const std::string& caption) {
  ReplayingPlatform replayer(p, replay);
  int status =
      replay.header.of_one_game() ? run_one_game(replayer, replay, caption) : run_program(replayer, {caption, nullptr});
  return judge_replay(replayer, replay, status, true);
}

std::string fingerprint_words(const Replay& replay) {
  char starts[32] = "";  // an older recording has none
  if (replay.starts_hash) std::snprintf(starts, sizeof starts, " starts %016" PRIx64, *replay.starts_hash);
  char line[160];
  std::snprintf(line, sizeof line, "%" PRId32 " polls: state %016" PRIx64 " frame %016" PRIx64 "%s", replay.polls,
                replay.state_hash, replay.frame_hash, starts);
  return line;
}

int run_replayed(Platform& p, const std::string& path, const char* program, const ReplayCheck& check) {
  Replay replay;
  std::string error;
  if (!load_replay(path, replay, error)) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return 1;
  }
  if (check.score && (!replay.header.of_one_game() || replay.header.score != *check.score)) {
    std::fprintf(stderr, "%s: %s: not the replay of a game of score %" PRId32 "\n", program, path.c_str(),
                 *check.score);
    return 1;
  }
  ReplayOutcome outcome = play_replay(p, replay, check.caption);
  if (outcome.status != 0 || outcome.left_early) return outcome.status;
  if (!outcome.mismatch.empty()) {
    std::fprintf(stderr, "%s: %s: %s\n", program, path.c_str(), outcome.mismatch.c_str());
    return 1;
  }
  if (!replay.complete) {
    std::fprintf(stderr,
                 "%s: %s: recording ends at poll %" PRId32 " without fingerprints: replayed as far as it goes\n",
                 program, path.c_str(), replay.polls);
    return 0;
  }
  std::printf("%s: %s: the replay ended on its recorded fingerprints, %s\n", program, path.c_str(),
              fingerprint_words(replay).c_str());
  std::fflush(stdout);
  return 0;
}
