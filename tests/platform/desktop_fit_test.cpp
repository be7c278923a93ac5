// The window scale for a desktop size, the drivers that show nothing, and the
// reason given when there is no display.
#include "platform/desktop_fit.h"

#include <gtest/gtest.h>

namespace {

struct ScaleCase {
  int width;
  int height;
  int scale;
};

TEST(DesktopFit, WindowScaleIsTheLargestThatFitsNinetyPercentOfTheDesktop) {
  const ScaleCase cases[] = {
      {1366, 768, 2},   // a laptop: 768 rows allow 691, so 512 and not 768
      {1920, 1080, 3},  // 972 rows allowed: 768 fits, 1024 does not
      {3840, 2160, 7},  // 1944 rows allowed: 1792 fits, 2048 does not
      {1280, 1024, 3},  // 921.6 rows: 768
      {2560, 1440, 5},  // 1296 rows: 1280 fits
      {1024, 768, 2},   // 921.6 columns and 691.2 rows: 640 x 512
      {853, 1000, 2},   // the width decides: 767.7 columns allow 640, not 960
      {1422, 1138, 3},  // 1279.8 columns: 1280 just misses
      {1423, 1138, 4},  // 1280.7 x 1024.2: 1280 x 1024 fits
      {711, 569, 1},    // 639.9 x 512.1: 640 does not fit
      {712, 569, 2},    // 640.8 x 512.1: 640 x 512 fits
      {640, 480, 1},    // too small even for 2: never below 1
      {100, 100, 1},    // smaller than one 320 x 256 picture: still 1
      {0, 0, 3},        // size unknown
      {1920, 0, 3},    {-1, 1080, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(window_scale_for_desktop(c.width, c.height), c.scale) << c.width << " x " << c.height;
  }
}

TEST(DesktopFit, OnlyTheFallbackDriversShowNoDisplay) {
  for (const char* none : {"offscreen", "dummy", "caca", "aalib"}) EXPECT_TRUE(shows_no_display(none)) << none;
  for (const char* shown : {"x11", "wayland", "fbcon", "directfb", "kmsdrm", "windib", "directx", "", "Dummy"}) {
    EXPECT_FALSE(shows_no_display(shown)) << shown;
  }
}

TEST(DesktopFit, NoDisplayReasonNamesTheDisplayVariable) {
  EXPECT_EQ(no_display_reason(nullptr),
            "no display found (DISPLAY is not set); set SDL_VIDEODRIVER to choose a video driver");
  EXPECT_EQ(no_display_reason(""),
            "no display found (DISPLAY is not set); set SDL_VIDEODRIVER to choose a video driver");
  EXPECT_EQ(no_display_reason(":7"),
            "no display found (cannot open DISPLAY :7); set SDL_VIDEODRIVER to choose a video driver");
}

}  // namespace
