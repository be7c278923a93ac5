// The browser backend: the SDL platform on Emscripten's SDL 1.2, built with
// ASYNCIFY so the game's blocking loops run unchanged. The page around it
// (web/index.html) is told of each display mode through Module.onDisplayMode.
#pragma once

#include "platform/sdl_platform.h"

class WebPlatform : public SdlPlatform {
 public:
  bool init() override;
  bool open_audio(const AudioRequest& request) override;
  bool set_video_mode(const VideoMode& mode) override;
  void present(const uint8_t* frame) override;
  void fill(uint8_t colour) override;
  // Every wait hands the tab back to the browser: a busy wait (or
  // std::this_thread::sleep_for, which is one here) would freeze it.
  void sleep_us(uint64_t us) override;

 protected:
  Uint32 surface_flags() const override;
  bool runtime_scales() const override;

 private:
  static void play_flipped(void* self, Uint8* stream, int length);
  // The browser shows a frame and takes keys only while the game sleeps.
  void yield_unless_slept();

  bool slept_ = false;

  AudioCallback game_callback_ = nullptr;
  void* game_user_data_ = nullptr;
};
