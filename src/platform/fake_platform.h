// A platform without a display, keyboard or sound card: it records what the
// program presents and asks for, hands out scripted key events poll by poll,
// and owns a clock that only moves when the program sleeps or presents.
// Used by the unit tests and the headless simulator.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

class FakePlatform : public Platform {
 public:
  // What a test can arrange.
  bool fail_init = false;
  bool fail_audio = false;
  int fail_video_call = -1;  // index of the set_video_mode call that fails
  std::string error_text = "fake failure";
  bool keep_frames = false;  // keep a copy of every presented frame
  // Copy every presented frame into the surface; a run that looks only at
  // the game's own frame buffer (the score server's verifier) saves the copy.
  bool copy_to_surface = true;
  bool log_calls = true;  // record every call by name in `calls`
  // Run the audio callback on this thread as the clock passes each buffer's
  // time (1024 samples at 22050 Hz), while audio is open and not paused, so
  // voices age as they would on a real device.
  bool drive_audio = false;

  // Watches these bytes (the voices the audio callback plays): a change made
  // while the audio lock is not held, seen at the next lock, driven callback
  // or check_audio_state, is a fault. On a device the callback could see
  // half of such an update.
  void guard_audio_state(const void* data, size_t size);
  void check_audio_state();
  std::string audio_fault;  // the first unlocked change seen, "" if none

  // Key events handed out in the poll with that number (0 is the first poll).
  void press(int poll, uint8_t scancode) { script_[poll].push_back({scancode, true}); }
  void release(int poll, uint8_t scancode) { script_[poll].push_back({scancode, false}); }
  void tap(int poll, uint8_t scancode) {
    press(poll, scancode);
    release(poll, scancode);
  }

  // What a test can read back.
  std::vector<std::string> calls;  // every platform call in order, by name
  std::vector<VideoMode> modes;    // every successful mode switch
  std::string caption;             // the last one set
  std::optional<AudioRequest> audio;
  bool audio_paused = true;
  bool audio_open = false;
  int lock_depth = 0;
  int locks_taken = 0;
  int presents = 0;  // frames presented or flashed
  int polls = 0;     // polls completed
  // The surface as the player would see it: the current mode's size, the
  // pitch set below (never less than the width).
  int pitch = 320;
  std::vector<uint8_t> surface;
  std::vector<std::vector<uint8_t>> frames;  // kept when keep_frames is set
  // Called at the end of every poll with its number; a test can look at the
  // game state between passes or stop the run.
  void (*after_poll)(int poll, void* context) = nullptr;
  void* after_poll_context = nullptr;
  // Called with every buffer the driven audio callback filled, in order.
  void (*after_audio)(const uint8_t* samples, int count, void* context) = nullptr;
  void* after_audio_context = nullptr;

  // Platform
  bool init() override;
  const char* error() override { return error_text.c_str(); }
  void quit_at_exit() override { note("quit_at_exit"); }
  void set_window_icon(const std::string& bmp_path) override { note("set_window_icon " + bmp_path); }
  void set_caption(const std::string& text) override { caption = text; }
  bool open_audio(const AudioRequest& request) override;
  void pause_audio(bool paused) override;
  void close_audio() override;
  void lock_audio() override;
  void unlock_audio() override;
  bool set_video_mode(const VideoMode& mode) override;
  void present(const uint8_t* frame) override;
  void fill(uint8_t colour) override;
  bool poll_event(KeyEvent& event) override;
  uint32_t ticks() override { return static_cast<uint32_t>(clock_us_ / 1000); }
  uint64_t now_us() override { return clock_us_; }
  void sleep_us(uint64_t us) override;

  void advance_us(uint64_t us);
  const VideoMode& mode() const { return modes.back(); }
  uint8_t surface_pixel(int x, int y) const {
    return surface[static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x)];
  }

 private:
  void flip();
  void run_audio_until_now();
  void note(std::string call) {
    if (log_calls) calls.push_back(std::move(call));
  }

  void snapshot_audio_state();

  const uint8_t* guarded_ = nullptr;
  std::vector<uint8_t> guarded_copy_;
  std::map<int, std::vector<KeyEvent>> script_;
  size_t next_event_ = 0;
  int video_calls_ = 0;
  uint64_t clock_us_ = 0;
  std::vector<uint8_t> audio_buffer_;  // one callback's samples, reused
  uint64_t audio_buffers_ = 0;         // buffers played since the audio started
  uint64_t audio_start_us_ = 0;
};
