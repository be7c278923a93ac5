// Choices the SDL backend makes from what it learns of the desktop: the
// window's scale, where the picture goes on a surface the platform scales
// itself, and whether the video driver SDL fell back to shows anything.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

// The scale the window gets: the largest whole k with 320k x 256k inside
// 90 % of the desktop's width and height, never below 1; 3 when the
// desktop's size is unknown (0 or less). sdl12-compat scales its window by
// it; on classic SDL the platform does.
int window_scale_for_desktop(int desktop_width, int desktop_height);

// The window scale the player set (the text of SDL12COMPAT_WINDOW_SCALING,
// which sdl12-compat reads as a number: its whole part), or `fitted` where
// the setting is missing or not a number of at least 1.
int window_scale_setting(const char* setting, int fitted);

// Where a mode's picture goes on the surface, when the platform scales it:
// the surface's size, the whole-number scale of every pixel, and the
// picture's top-left corner on the surface.
struct PicturePlace {
  int surface_width;
  int surface_height;
  int scale;
  int left;
  int top;
  bool operator==(const PicturePlace&) const = default;
};

// The mode's own size, unscaled: for a runtime that scales by itself.
PicturePlace unscaled_place(const VideoMode& mode);

// A window: the mode's size times window_scale, the picture filling it.
// Full screen: the whole desktop, with the mode's picture (320 x 256 or
// 320 x 240) at the largest whole-number scale that fits, centred on black;
// the mode's own size, unscaled, where the desktop's size is unknown or
// smaller than the mode.
PicturePlace place_picture(const VideoMode& mode, int window_scale, int desktop_width, int desktop_height);

// SDL's fallback drivers that draw nowhere a player can see (offscreen,
// dummy) or as characters in the terminal (caca, aalib).
bool shows_no_display(std::string_view video_driver);

// The reason given when SDL found no display to open, for the start-up
// failure line; `display` is the DISPLAY variable, or nullptr when unset.
std::string no_display_reason(const char* display);
