// The window scale for a desktop size and the player's setting, where the
// picture goes on the surface, the drivers that show nothing, and the reason
// given when there is no display.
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

TEST(DesktopFit, ThePlayersWindowScaleWinsWhenItIsANumberFromOneUp) {
  const struct {
    const char* setting;
    int scale;
  } cases[] = {
      {nullptr, 3}, {"", 3},    {"1", 1},   {"2", 2},    {"7", 7},  {"2.5", 2}, {"1.99", 1},
      {"99.9", 99}, {"100", 3}, {"0", 3},   {"0.5", 3},  {"-2", 3}, {"3x", 3},  {"x", 3},
      {" 2", 2},    {"nan", 3}, {"inf", 3}, {"1e1", 10}, {"2 ", 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(window_scale_setting(c.setting, 3), c.scale) << (c.setting ? c.setting : "(unset)");
  }
}

TEST(DesktopFit, AWindowIsTheModeTimesTheScale) {
  const VideoMode start{320, 240, false, true};
  const VideoMode f3{320, 256, false, false};
  EXPECT_EQ(place_picture(start, 3, 1920, 1080), (PicturePlace{960, 720, 3, 0, 0}));
  EXPECT_EQ(place_picture(f3, 3, 1920, 1080), (PicturePlace{960, 768, 3, 0, 0}));
  EXPECT_EQ(place_picture(start, 1, 1920, 1080), (PicturePlace{320, 240, 1, 0, 0}));
  EXPECT_EQ(place_picture(start, 2, 0, 0), (PicturePlace{640, 480, 2, 0, 0}));  // the desktop plays no part
}

TEST(DesktopFit, FullScreenCentresTheLargestWholeScaleOnTheDesktop) {
  const VideoMode f1{320, 256, true, true};
  const VideoMode f2{320, 240, true, true};
  const struct {
    VideoMode mode;
    int width, height;
    PicturePlace place;
  } cases[] = {
      {f1, 1920, 1080, {1920, 1080, 4, 320, 28}},  // 1280 x 1024
      {f2, 1920, 1080, {1920, 1080, 4, 320, 60}},  // 1280 x 960: 1200 rows would not fit
      {f1, 1280, 1024, {1280, 1024, 4, 0, 0}},     // exactly
      {f2, 1280, 1024, {1280, 1024, 4, 0, 32}},
      {f1, 3840, 2160, {3840, 2160, 8, 640, 56}},  // 2560 x 2048
      {f1, 1366, 768, {1366, 768, 3, 203, 0}},     // 960 x 768, the odd column on the right
      {f2, 1366, 768, {1366, 768, 3, 203, 24}},
      {f1, 639, 2000, {639, 2000, 1, 159, 872}},  // the width decides
      {f1, 320, 256, {320, 256, 1, 0, 0}},
      {f1, 320, 255, {320, 256, 1, 0, 0}},  // smaller than the mode: the mode, unscaled
      {f2, 319, 1000, {320, 240, 1, 0, 0}},
      {f1, 0, 0, {320, 256, 1, 0, 0}},  // unknown
  };
  for (const auto& c : cases) {
    EXPECT_EQ(place_picture(c.mode, 3, c.width, c.height), c.place)
        << c.mode.width << "x" << c.mode.height << " on " << c.width << "x" << c.height;
  }
  EXPECT_EQ(unscaled_place(f1), (PicturePlace{320, 256, 1, 0, 0}));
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
