/*
 * Works out scales, positions and messages from plain arguments, without calling SDL. The scale
 * from window_scale_for_desktop can serve as the fallback of window_scale_setting, whose result
 * suits place_picture.
 */
#include "platform/desktop_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

int window_scale_for_desktop(int desktop_width, int desktop_height) {
  if (desktop_width <= 0 || desktop_height <= 0) return 3;
  // 320k <= 0.9 w and 256k <= 0.9 h, in whole numbers.
  int k = std::min(9 * desktop_width / (10 * 320), 9 * desktop_height / (10 * 256));
  // A 1920 x 1080 desktop gives min(17280 / 3200, 9720 / 2560) = min(5, 3) = 3; one of 300 x 200
  // gives 0, raised to 1.
  return std::max(k, 1);
}

int window_scale_setting(const char* setting, int fitted) {
  if (setting == nullptr || *setting == '\0') return fitted;
  char* end = nullptr;
  // end stops at the first character that is not part of the number, so "2x" falls back to fitted
  // while "2.7" gives 2.
  double value = std::strtod(setting, &end);
  // The whole setting a number (NaN fails both tests), and a window that
  // stays within what SDL can make.
  if (*end != '\0' || !(value >= 1 && value < 100)) return fitted;
  return static_cast<int>(std::floor(value));
}

PicturePlace unscaled_place(const VideoMode& mode) { return {mode.width, mode.height, 1, 0, 0}; }

PicturePlace place_picture(const VideoMode& mode, int window_scale, int desktop_width, int desktop_height) {
  if (!mode.fullscreen) {
    return {mode.width * window_scale, mode.height * window_scale, window_scale, 0, 0};
  }
  // Past this test k is at least 1 and neither margin is negative.
  if (desktop_width < mode.width || desktop_height < mode.height) return unscaled_place(mode);
  int k = std::min(desktop_width / mode.width, desktop_height / mode.height);
  // 320 x 256 on 1920 x 1080: k = min(6, 4) = 4, left = (1920 - 1280) / 2 = 320, top = (1080 -
  // 1024) / 2 = 28.
  return {desktop_width, desktop_height, k, (desktop_width - mode.width * k) / 2,
          (desktop_height - mode.height * k) / 2};
}

bool shows_no_display(std::string_view video_driver) {
  return video_driver == "offscreen" || video_driver == "dummy" || video_driver == "caca" || video_driver == "aalib";
}

std::string no_display_reason(const char* display) {
  std::string where =
      display == nullptr || *display == '\0' ? "DISPLAY is not set" : "cannot open DISPLAY " + std::string(display);
  return "no display found (" + where + "); set SDL_VIDEODRIVER to choose a video driver";
}
