#include "replay/recording_platform.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/durable_file.h"
#include "platform/file_status.h"
#include "replay/state_hash.h"
#include "state/game_state.h"

RecordingPlatform::RecordingPlatform(Platform& inner, std::FILE* out, std::string name, Warn warn,
                                     std::string temporary)
    : InputTap(inner), out_(out), name_(std::move(name)), temporary_(std::move(temporary)), warn_(std::move(warn)) {}

void RecordingPlatform::read(const ReplayEntry& entry) {
  if (!failed_) pending_ += replay_line(entry);
}

void RecordingPlatform::sound_started(const SoundStart& start) { starts_.add(polls(), start); }

void RecordingPlatform::poll_ended() {
  bool paused = game.paused != 0;
  bool over = game_over();
  uint64_t now = inner().now_us();
  bool due = now - last_flush_us_ >= kFlushPeriodUs || (paused && !was_paused_) || (over && !was_over_);
  was_paused_ = paused;
  was_over_ = over;
  if (!due || failed_) return;
  last_flush_us_ = now;
  // With the clock as it is now (ticks(), which the game reads as
  // game_ticks()): the clock's rule then has readings all through the run,
  // not only where the game reads it.
  write_through(replay_flush_line(polls(), inner().ticks()));
}

void RecordingPlatform::finish() {
  if (!failed_) write_through(replay_final_line(polls(), {hash_game_state(), hash_frame(), starts_.value()}));
}

void RecordingPlatform::write_through(const std::string& last_line) {
  pending_ += last_line;
  if (std::fwrite(pending_.data(), 1, pending_.size(), out_) != pending_.size() || std::fflush(out_) != 0) {
    fail(std::strerror(errno));
    return;
  }
  pending_.clear();
  std::string why;
  // Renamed only once the write and flush have succeeded, so a failed first write leaves an older
  // file called name_ alone. Emptying temporary_ afterwards keeps later flushes from renaming
  // again.
  if (!temporary_.empty() && !replace_file(temporary_, name_, why)) {
    fail(why);
    return;
  }
  temporary_.clear();
  // Writing on into a file that has been removed would lose the run without
  // a word.
  if (file_is_removed(out_)) fail("the file has been removed");
}

void RecordingPlatform::fail(const std::string& why) {
  failed_ = true;
  pending_.clear();
  pending_.shrink_to_fit();
  warn_(name_ + ": cannot be written: " + why + "; playing on without recording");
}
