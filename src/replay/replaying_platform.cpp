#include "replay/replaying_platform.h"

#include "platform/display_modes.h"
#include "platform/keys.h"

namespace {

const char* kind_name(ReplayKind kind) {
  switch (kind) {
    case ReplayKind::key_down:
    case ReplayKind::key_up:
      return "a key event";
    case ReplayKind::clock:
      return "a clock reading";
    case ReplayKind::voice:
      return "a voice level";
  }
  return "an entry";
}

}  // namespace

ReplayingPlatform::ReplayingPlatform(Platform& inner, const Replay& replay)
    : ForwardingPlatform(inner), replay_(replay) {}

void ReplayingPlatform::read_viewer_keys() {
  KeyEvent pressed;
  while (inner().poll_event(pressed)) {
    if (!pressed.down) continue;
    if (pressed.scancode == key::kEscape) left_early_ = true;
    // Straight to the platform: the game's own state never sees these keys.
    if (const VideoMode* mode = display_mode_of_key(pressed.scancode)) inner().set_video_mode(*mode);
  }
}

// A file cut short ends where its last flush line says; the run's reads
// from there on are live, until the Escape of the next poll ends it.
void ReplayingPlatform::check_for_the_cut() {
  if (following() && !replay_.complete && polls_ >= replay_.polls) ran_out_ = true;
}

bool ReplayingPlatform::poll_event(KeyEvent& event) {
  if (!poll_open_) {
    poll_open_ = true;
    escape_given_ = false;
    check_for_the_cut();
    if (following() && polls_ >= replay_.polls) {
      depart("the run goes on past the recording's " + std::to_string(replay_.polls) + " polls");
    }
  }
  if (following() && next_ < replay_.entries.size()) {
    const ReplayEntry& e = replay_.entries[next_];
    if (e.poll == polls_ && is_key_event(e)) {
      ++next_;
      event = {e.code, e.kind == ReplayKind::key_down};
      return true;
    }
    if (e.poll < polls_) {
      depart("line " + std::to_string(replay_.line_of(next_)) + ": " + kind_name(e.kind) + " was read after " +
             std::to_string(e.poll) + " polls, but this run went on to poll " + std::to_string(polls_) + " without it");
    }
  }
  if (!following() && !escape_given_) {
    // Stopped by the viewer or off the recording: Escape in every poll ends
    // the run from whatever screen it is on.
    escape_given_ = true;
    event = {static_cast<uint8_t>(key::kEscape), true};
    return true;
  }
  // The poll ends, and with it one poll of the keyboard underneath, so a
  // platform that counts its polls counts the same ones.
  read_viewer_keys();
  poll_open_ = false;
  ++polls_;
  return false;
}

const ReplayEntry* ReplayingPlatform::take(ReplayKind kind, int32_t code) {
  check_for_the_cut();
  if (!following()) return nullptr;
  if (next_ < replay_.entries.size()) {
    const ReplayEntry& e = replay_.entries[next_];
    if (e.poll == polls_ && e.kind == kind && (kind != ReplayKind::voice || e.code == code)) {
      ++next_;
      return &e;
    }
    depart("line " + std::to_string(replay_.line_of(next_)) + ": this run read " + kind_name(kind) + " after " +
           std::to_string(polls_) + " polls where the recording has " + kind_name(e.kind) + " after " +
           std::to_string(e.poll));
  } else {
    depart("this run read " + std::string(kind_name(kind)) + " after " + std::to_string(polls_) +
           " polls, after the recording's last entry");
  }
  return nullptr;
}

uint32_t ReplayingPlatform::game_ticks() {
  uint32_t live = inner().game_ticks();
  const ReplayEntry* e = take(ReplayKind::clock, 0);
  return e ? e->value : live;
}

int32_t ReplayingPlatform::game_voice_level(int32_t voice, int32_t level) {
  int32_t live = inner().game_voice_level(voice, level);
  const ReplayEntry* e = take(ReplayKind::voice, voice);
  return e ? static_cast<int32_t>(e->value) : live;
}

void ReplayingPlatform::game_sound_start(const SoundStart& start) {
  starts_.add(polls_, start);
  inner().game_sound_start(start);
}

void ReplayingPlatform::depart(std::string what) {
  if (departure_.empty()) departure_ = std::move(what);
}

std::string ReplayingPlatform::departure() const {
  if (left_early_ || ran_out_ || !departure_.empty()) return departure_;
  if (next_ < replay_.entries.size()) {
    return "line " + std::to_string(replay_.line_of(next_)) + ": the run ended before reading it";
  }
  if (polls_ != replay_.polls) {
    return "the run ended after " + std::to_string(polls_) + " polls; the recording has " +
           std::to_string(replay_.polls);
  }
  return "";
}
