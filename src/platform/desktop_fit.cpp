#include "platform/desktop_fit.h"

#include <algorithm>

int window_scale_for_desktop(int desktop_width, int desktop_height) {
  if (desktop_width <= 0 || desktop_height <= 0) return 3;
  // 320k <= 0.9 w and 256k <= 0.9 h, in whole numbers.
  int k = std::min(9 * desktop_width / (10 * 320), 9 * desktop_height / (10 * 256));
  return std::max(k, 1);
}

bool shows_no_display(std::string_view video_driver) {
  return video_driver == "offscreen" || video_driver == "dummy" || video_driver == "caca" || video_driver == "aalib";
}

std::string no_display_reason(const char* display) {
  std::string where =
      display == nullptr || *display == '\0' ? "DISPLAY is not set" : "cannot open DISPLAY " + std::string(display);
  return "no display found (" + where + "); set SDL_VIDEODRIVER to choose a video driver";
}
