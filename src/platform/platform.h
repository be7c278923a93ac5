// The platform seam: the only way the game reaches the operating system.
// The SDL backends (desktop_platform.cpp and web_platform.cpp, both on
// sdl_platform.cpp) are what ships; tests and the simulator use
// FakePlatform. Nothing outside these backends includes a platform header.
#pragma once

#include <cstdint>
#include <string>

struct VideoMode {
  int width;
  int height;
  bool fullscreen;
  bool double_buffered;
  bool operator==(const VideoMode&) const = default;
};

using AudioCallback = void (*)(void* user_data, uint8_t* stream, int length);

struct AudioRequest {
  int frequency;     // samples per second
  bool signed_8bit;  // signed 8-bit samples (the only format the game makes)
  int channels;
  int samples;  // samples per callback buffer
  AudioCallback callback;
  void* user_data;
};

// A sound the game's rules start, as the synthesizer holds it once started:
// a note on a voice (level and decay times the master level), or a stretch
// of the sample area on the sample player. Decided on the game thread, so
// the same game makes the same starts on every machine.
struct SoundStart {
  static constexpr int32_t kSamplePlayer = -1;
  int32_t voice;  // 0 to 4, or kSamplePlayer
  int32_t level;
  float frequency;
  float duration;
  float decay;
  float slide;
  int32_t sample_pos;  // the sample player's: its first entry and its length
  int32_t sample_length;
};

struct KeyEvent {
  uint8_t scancode;  // PC set-1 make code
  bool down;
};

class Platform {
 public:
  static constexpr uint64_t kDisplayPeriodUs = 16667;  // one 60 Hz display period

  virtual ~Platform() = default;

  virtual bool init() = 0;  // audio and video
  virtual const char* error() = 0;
  virtual void quit_at_exit() = 0;  // shut the platform down when the process ends

  // The window's icon from a BMP file (black is transparent), set before the
  // first mode switch; a file that cannot be read leaves the window without one.
  virtual void set_window_icon(const std::string& bmp_path) = 0;
  // The window's title, after init.
  virtual void set_caption(const std::string& /*caption*/) {}

  virtual bool open_audio(const AudioRequest& request) = 0;  // opened paused
  virtual void pause_audio(bool paused) = 0;
  virtual void close_audio() = 0;
  // Held around every voice update from the game thread, so the audio
  // callback never sees half of one.
  virtual void lock_audio() = 0;
  virtual void unlock_audio() = 0;

  // Switches the display mode and puts the RGB332 palette in force. On failure
  // the previous surface stays in use and false is returned.
  virtual bool set_video_mode(const VideoMode& mode) = 0;
  // Copies rows 0 to 239 of a 320-byte-wide frame into the surface by its
  // pitch and flips; returns at the next tick of a steady 60 Hz schedule.
  virtual void present(const uint8_t* frame) = 0;
  // Sets the first 320 bytes of surface rows 0 to 239 to one colour and flips,
  // paced like present.
  virtual void fill(uint8_t colour) = 0;

  // The next pending key event, already mapped to a set-1 scancode; every
  // other event is dropped, but the window's close request asks for a stop
  // (stop_request.h).
  virtual bool poll_event(KeyEvent& event) = 0;

  // Told at the end of every pass of play whether P would pause the game now
  // (it is not paused): a browser tab the player leaves pauses it with a P.
  virtual void set_pausable(bool /*pausable*/) {}
  // Told after the game has written files in the player's data directory (a
  // kept game), so a backend whose files do not last by themselves keeps them.
  virtual void data_written(const std::string& /*directory*/) {}

  virtual uint32_t ticks() = 0;  // milliseconds since init
  // The clock as the game's rules read it (ticks_now). Waits and pacing use
  // ticks(); a recording logs these readings and a replay supplies them.
  virtual uint32_t game_ticks() { return ticks(); }
  // A voice's level as the game's rules read it, given the level the
  // synthesizer holds now (the audio thread ages it on its own schedule).
  // A recording logs these readings and a replay supplies them.
  virtual int32_t game_voice_level(int32_t /*voice*/, int32_t level) { return level; }
  // Told of every sound the game's rules start, right after it started. A
  // recording and a replay fingerprint these.
  virtual void game_sound_start(const SoundStart& /*start*/) {}
  virtual uint64_t now_us() = 0;  // a steady clock for pacing
  virtual void sleep_us(uint64_t us) = 0;

  // Sleeps until at least min_period_us have passed since the last call.
  void pace(uint64_t min_period_us);

 protected:
  // Called by a backend right after each flip, since no flip waits for the
  // display by itself: sleeps until the next tick of a steady 60 Hz schedule.
  // A flip late by less than a period keeps the schedule, so the next flip
  // comes that much sooner; a later one starts the schedule afresh from now.
  void wait_for_display_tick();

 private:
  uint64_t last_pace_us_ = 0;
  uint64_t next_tick_us_ = 0;
};

Platform& platform();
void set_platform(Platform* p);
