#include "app/replay_runs.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "app/program.h"
#include "replay/recording_platform.h"
#include "replay/replay_file.h"
#include "replay/replaying_platform.h"
#include "replay/state_hash.h"

int run_recorded(Platform& p, const std::string& path, const char* program) {
  auto cannot_write = [&](int error) {
    std::fprintf(stderr, "%s: %s: cannot be written: %s\n", program, path.c_str(), std::strerror(error));
    return 1;
  };
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return cannot_write(errno);
  RecordingPlatform recorder(p, out);
  // The header written through to the file: a full disk shows now, not
  // after the run.
  if (std::fflush(out) != 0) {
    int error = errno;
    std::fclose(out);
    return cannot_write(error);
  }
  int status = run_program(recorder);
  recorder.finish();
  bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
  int error = errno;
  if (std::fclose(out) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    cannot_write(error);
    return status != 0 ? status : 1;
  }
  return status;
}

int run_replayed(Platform& p, const std::string& path, const char* program) {
  Replay replay;
  std::string error;
  if (!load_replay(path, replay, error)) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return 1;
  }
  ReplayingPlatform replayer(p, replay);
  int status = run_program(replayer);
  if (status != 0 || replayer.left_early()) return status;
  std::string departure = replayer.departure();
  if (!departure.empty()) {
    std::fprintf(stderr, "%s: %s: the replay left its recording: %s\n", program, path.c_str(), departure.c_str());
    return 1;
  }
  uint64_t state = hash_game_state();
  uint64_t frame = hash_frame();
  if (state != replay.state_hash || frame != replay.frame_hash) {
    std::fprintf(stderr,
                 "%s: %s: the replay ended with state %016" PRIx64 " frame %016" PRIx64
                 ", the recording with state %016" PRIx64 " frame %016" PRIx64 "\n",
                 program, path.c_str(), state, frame, replay.state_hash, replay.frame_hash);
    return 1;
  }
  return 0;
}
