// The platform on SDL 1.2, shared by the desktop backend
// (desktop_platform.cpp) and the browser backend (web_platform.cpp, on
// Emscripten's SDL); sdl_platform.cpp is the one file that talks to SDL.
// Only those files include this header.
#pragma once

#include <SDL/SDL.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "platform/gamepad.h"
#include "platform/platform.h"
#include "platform/scaled_picture.h"

class SdlPlatform : public Platform {
 public:
  // Pads are read in this numbering of their controls.
  explicit SdlPlatform(const PadLayout& pad_layout = kSdlControllerLayout) : gamepad_keys_(pad_layout, held_keys_) {}

  bool init() override;
  const char* error() override;
  void quit_at_exit() override;
  void set_window_icon(const std::string& bmp_path) override;
  void set_caption(const std::string& caption) override;

  bool open_audio(const AudioRequest& request) override;
  void pause_audio(bool paused) override;
  void close_audio() override;
  void lock_audio() override;
  void unlock_audio() override;

  bool set_video_mode(const VideoMode& mode) override;
  void present(const uint8_t* frame) override;
  void fill(uint8_t colour) override;

  bool poll_event(KeyEvent& event) override;

  uint32_t ticks() override;
  uint64_t now_us() override;
  void sleep_us(uint64_t us) override;

 protected:
  // The flags every video mode asks for, besides double buffering and full
  // screen.
  virtual Uint32 surface_flags() const;
  // Whether the runtime scales the game's modes for the desktop itself
  // (sdl12-compat does, classic SDL 1.2 does not).
  virtual bool runtime_scales() const;

  // The pads present at init, and a reading of every pad's controls, each
  // change handed to pad_changed.
  virtual void open_gamepads();
  virtual void read_gamepads();
  void pad_changed(const PadEvent& event) { gamepad_keys_.map(event, pad_keys_); }
  bool reads_travel(int button) const { return gamepad_keys_.reads_travel(button); }
  // The next key of the pads' last reading; a new reading once those are taken.
  bool next_pad_key(KeyEvent& event);
  // Whether the game sees this report of a keyboard key, merged with the
  // pads' keys.
  bool keyboard_changed(const KeyEvent& event) { return held_keys_.keyboard(event.scancode, event.down); }

 private:
  static void ask_for_one_pad_layout();
  template <typename Read>
  void read_controls(int pad, PadEvent::Kind kind, std::vector<int>& last, Read read);
  uint8_t map_scancode(const SDL_keysym& key) const;
  void fit_picture_to_desktop();
  void show_rows(const RowSpan* spans, int count);
  void put_palette_in_force();
  void flip();

  std::string error_;  // a failure of our own, where SDL has none to tell
  SDL_AudioSpec spec_{};
  SDL_Surface* screen_ = nullptr;
  int desktop_width_ = 0;  // 0: unknown
  int desktop_height_ = 0;
  bool scales_picture_ = false;  // the platform scales, not the runtime
  int window_scale_ = 1;
  PicturePlace place_{};                                       // of the current surface
  bool updates_rows_ = false;                                  // shows only the rows that changed
  std::array<uint8_t, kPictureWidth * kPictureRows> shown_{};  // the frame on the surface, where updates_rows_
  Uint32 current_flags_ = 0;
  int scancode_offset_ = 8;
  std::chrono::steady_clock::time_point start_;
  struct OpenPad {
    SDL_Joystick* joystick;
    std::vector<int> buttons, axes, hats;  // the last readings, at rest to begin with
  };
  std::vector<OpenPad> pads_;
  HeldKeys held_keys_;  // the keyboard's and the pads' keys together
  GamepadKeys gamepad_keys_;
  std::vector<KeyEvent> pad_keys_;  // from the last reading of the pads
  size_t pad_keys_taken_ = 0;
};
