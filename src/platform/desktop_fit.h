// Choices the SDL backend makes from what it learns of the desktop: the
// window's scale, and whether the video driver SDL fell back to shows anything.
#pragma once

#include <string>
#include <string_view>

// The scale the window gets where the runtime scales it (sdl12-compat): the
// largest whole k with 320k x 256k inside 90 % of the desktop's width and
// height, never below 1; 3 when the desktop's size is unknown (0 or less).
int window_scale_for_desktop(int desktop_width, int desktop_height);

// SDL's fallback drivers that draw nowhere a player can see (offscreen,
// dummy) or as characters in the terminal (caca, aalib).
bool shows_no_display(std::string_view video_driver);

// The reason given when SDL found no display to open, for the start-up
// failure line; `display` is the DISPLAY variable, or nullptr when unset.
std::string no_display_reason(const char* display);
