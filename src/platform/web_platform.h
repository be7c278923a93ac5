// The browser backend: the SDL platform on Emscripten's SDL 1.2, built with
// ASYNCIFY so the game's blocking loops run unchanged. The page around it
// (web/index.html) is told of each display mode through Module.onDisplayMode
// and of the data the game has written through Module.onDataWritten; it
// hands over keys by their place (Module.takeKey) and says when the player
// has left the tab (Module.takeLeft). Pads are read through the Gamepad API
// in its standard mapping, any pad connected at any time. The sound is the
// page's own Web Audio node (Module.closeAudio stops it), not SDL's.
#pragma once

#include <array>
#include <vector>

#include "platform/sdl_platform.h"

class WebPlatform : public SdlPlatform {
 public:
  WebPlatform() : SdlPlatform(kStandardLayout) {}

  bool init() override;
  bool open_audio(const AudioRequest& request) override;
  void pause_audio(bool paused) override;
  void close_audio() override;
  bool set_video_mode(const VideoMode& mode) override;
  void present(const uint8_t* frame) override;
  void fill(uint8_t colour) override;
  bool poll_event(KeyEvent& event) override;
  void set_pausable(bool pausable) override;
  void data_written(const std::string& directory) override;
  // Every wait hands the tab back to the browser: a busy wait (or
  // std::this_thread::sleep_for, which is one here) would freeze it.
  void sleep_us(uint64_t us) override;

  // The standard mapping's numbers, and the pads a browser offers.
  static constexpr int kButtons = 17;
  static constexpr int kAxes = 4;
  static constexpr int kPads = 4;
  // Calls of the game's sound callback in each buffer the page plays: each
  // hand-over costs the page, and two keep the sound within a tenth of a
  // second of the game.
  static constexpr int kCallsPerBuffer = 2;

  // One call of the game's sound callback, for the page (zx_fill_sound).
  void fill_sound();

 protected:
  Uint32 surface_flags() const override;
  bool runtime_scales() const override;
  void open_gamepads() override {}
  void read_gamepads() override;

 private:
  // The browser shows a frame and takes keys only while the game sleeps.
  void yield_unless_slept();
  bool next_page_key(KeyEvent& event);

  bool slept_ = false;
  bool pausable_ = false;
  int pause_keys_due_ = 0;  // a P to press (2) and let go (1) for a player who left

  // Every pad's buttons, then every pad's axes, pad after pad.
  struct PadReadings {
    std::array<int, kPads * kButtons> buttons{};
    std::array<int, kPads * kAxes> axes{};
  };
  PadReadings pads_;

  AudioCallback game_callback_ = nullptr;
  void* game_user_data_ = nullptr;
  std::vector<Uint8> samples_;  // one call's, as the game makes them
  std::vector<float> floats_;   // the same, for Web Audio
};
