/*
 * Runs one whole session on a given Platform, from resetting the state to closing the audio.
 * run_program decides whether p is used directly or through a GameRecorder, then passes the intro
 * and the game as a body to run_on_platform. That function starts things up in a fixed order and
 * calls the body only once the data files, audio and video have all succeeded.
 */
#include "app/program.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/error_lines.h"
#include "app/main_loop.h"
#include "gfx/data_files.h"
#include "gfx/frame_buffer.h"
#include "gfx/sprites.h"
#include "gfx/text.h"
#include "input/poll.h"
#include "platform/display_modes.h"
#include "platform/sound_advice.h"
#include "platform/timing.h"
#include "sound/synth.h"
#include "state/game_state.h"

namespace {

constexpr int kIntroFrames = 31;
constexpr const char* kGameName = "zentharax";

void play_intro() {
  // Each row is filled with one byte value, one more than the row above, and the pattern moves by
  // one row per frame. The sum wraps at 256, so i + r = 260 stores 4.
  for (int i = 0; i < kIntroFrames; ++i) {
    for (int r = 0; r < kScreenHeight; ++r) {
      std::memset(&game.frame_buffer[r * kScreenWidth], (i + r) % 256, kScreenWidth);
    }
    present_frame();
    poll_input();
  }
}

}  // namespace

AudioRequest game_audio_request() { return {22050, true, 1, 1024, audio_callback, &synth}; }

int run_program(Platform& p, const RunExtras& extras) {
  if (!extras.keep_game && !extras.game_lines) {
    return run_on_platform(p, extras.caption, [&] {
      play_intro();
      run_game();
    });
  }
  // When only game_lines was given, the recorder still needs a sink, so it gets one that does
  // nothing.
  GameRecorder games(p, extras.keep_game ? extras.keep_game : GameRecorder::Sink([](FinishedGame&&) {}));
  games.write_lines_to(extras.game_lines);
  return run_on_platform(games, extras.caption, [&] {
    play_intro();
    run_game(&games);
  });
}

int run_on_platform(Platform& p, const std::string& caption, const std::function<void()>& body) {
  set_platform(&p);
  reset_game_state();  // the program-start values, also when run again in one process
  // Done before open_audio, which is given &synth for its callback.
  std::memset(&synth, 0, sizeof synth);
  synth.voice_count = 3;
  // A bad data file stops the program here, with no window and no intro;
  // the set-up uses what was read.
  if (!report_data_file(kGameName, read_sprite_file()) || !report_data_file(kGameName, read_font_file())) return 1;

  if (!p.init()) {
    std::fprintf(stderr, "Couldn't initialize SDL: %s\n", p.error());
    return 1;
  }
  p.quit_at_exit();
  if (!caption.empty()) p.set_caption(caption);

  if (!p.open_audio(game_audio_request())) {
    std::fprintf(stderr, "Couldn't open audio: %s\n", p.error());
    std::fprintf(stderr, "zentharax: no sound device could be opened; %s\n", no_sound_device_advice());
    return -1;
  }
  std::string icon = find_data_file("icon.bmp", data_search_dirs());
  if (!icon.empty()) p.set_window_icon(icon);
  if (!p.set_video_mode(kStartupMode)) {
    std::fprintf(stderr, "Couldn't set 320x240x8 video mode: %s\n", p.error());
    return 1;
  }
  wait_ms(300);
  p.pause_audio(false);
  body();

  wait_ms(200);
  p.set_video_mode(kShutdownMode);
  wait_ms(200);
  p.close_audio();
  return 0;
}
