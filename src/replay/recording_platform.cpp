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
    : ForwardingPlatform(inner),
      out_(out),
      name_(std::move(name)),
      temporary_(std::move(temporary)),
      warn_(std::move(warn)) {}

void RecordingPlatform::write(const ReplayEntry& entry) {
  if (!failed_) pending_ += replay_line(entry);
}

bool RecordingPlatform::poll_event(KeyEvent& event) {
  if (!inner().poll_event(event)) {
    ++polls_;
    flush_if_due();
    return false;
  }
  write({polls_, 0, event.down ? ReplayKind::key_down : ReplayKind::key_up, event.scancode});
  return true;
}

uint32_t RecordingPlatform::game_ticks() {
  uint32_t ms = inner().game_ticks();
  write({polls_, ms, ReplayKind::clock, 0});
  return ms;
}

int32_t RecordingPlatform::game_voice_level(int32_t voice, int32_t level) {
  int32_t read = inner().game_voice_level(voice, level);
  write({polls_, static_cast<uint32_t>(read), ReplayKind::voice, static_cast<uint8_t>(voice)});
  return read;
}

void RecordingPlatform::game_sound_start(const SoundStart& start) {
  starts_.add(polls_, start);
  inner().game_sound_start(start);
}

void RecordingPlatform::flush_if_due() {
  bool paused = game.paused != 0;
  bool over = game.lives <= 0;
  uint64_t now = inner().now_us();
  bool due = now - last_flush_us_ >= kFlushPeriodUs || (paused && !was_paused_) || (over && !was_over_);
  was_paused_ = paused;
  was_over_ = over;
  if (!due || failed_) return;
  last_flush_us_ = now;
  write_through(replay_flush_line(polls_));
}

void RecordingPlatform::finish() {
  if (!failed_) write_through(replay_final_line(polls_, {hash_game_state(), hash_frame(), starts_.value()}));
}

void RecordingPlatform::write_through(const std::string& last_line) {
  pending_ += last_line;
  if (std::fwrite(pending_.data(), 1, pending_.size(), out_) != pending_.size() || std::fflush(out_) != 0) {
    fail(std::strerror(errno));
    return;
  }
  pending_.clear();
  std::string why;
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
