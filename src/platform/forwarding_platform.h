// A platform that hands every call on to another one: the base of the
// decorators that record, replay or watch a run without the game knowing.
#pragma once

#include "platform/platform.h"

// A derived class overrides the calls it cares about and reaches the wrapped platform through
// inner(); the rest pass through unchanged. As the wrapped object is itself a Platform, decorators
// can be stacked.
class ForwardingPlatform : public Platform {
 public:
  // Only a reference is kept, so inner must outlive this object.
  explicit ForwardingPlatform(Platform& inner) : inner_(inner) {}

  bool init() override { return inner_.init(); }
  const char* error() override { return inner_.error(); }
  void quit_at_exit() override { inner_.quit_at_exit(); }
  void set_window_icon(const std::string& bmp_path) override { inner_.set_window_icon(bmp_path); }
  void set_caption(const std::string& caption) override { inner_.set_caption(caption); }
  bool open_audio(const AudioRequest& request) override { return inner_.open_audio(request); }
  void pause_audio(bool paused) override { inner_.pause_audio(paused); }
  void close_audio() override { inner_.close_audio(); }
  void lock_audio() override { inner_.lock_audio(); }
  void unlock_audio() override { inner_.unlock_audio(); }
  bool set_video_mode(const VideoMode& mode) override { return inner_.set_video_mode(mode); }
  void present(const uint8_t* frame) override { inner_.present(frame); }
  void fill(uint8_t colour) override { inner_.fill(colour); }
  bool poll_event(KeyEvent& event) override { return inner_.poll_event(event); }
  // FakePlatform does without this override, so Platform has a body for it. Without a line here,
  // that body would run and the call would not reach inner_.
  void set_pausable(bool pausable) override { inner_.set_pausable(pausable); }
  void data_written(const std::string& directory) override { inner_.data_written(directory); }
  uint32_t ticks() override { return inner_.ticks(); }
  // Asks inner_ directly, not this object's ticks(): a class that overrides ticks() alone leaves
  // game_ticks() as it was.
  uint32_t game_ticks() override { return inner_.game_ticks(); }
  int32_t game_voice_level(int32_t voice, int32_t level) override { return inner_.game_voice_level(voice, level); }
  void game_sound_start(const SoundStart& start) override { inner_.game_sound_start(start); }
  uint64_t now_us() override { return inner_.now_us(); }
  // Sees only calls made on this object; a wait inside the inner platform's own present does not
  // come through here.
  void sleep_us(uint64_t us) override { inner_.sleep_us(us); }

 protected:
  Platform& inner() { return inner_; }

 private:
  Platform& inner_;
};
