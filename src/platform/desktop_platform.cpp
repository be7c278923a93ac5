// The desktop backend: the SDL platform on classic SDL 1.2 or sdl12-compat
// (or SDL.dll on Windows), with full screen made to cover the screen where
// no window manager would.
#include "platform/make_sdl_platform.h"
#include "platform/sdl_platform.h"

#ifndef _WIN32
#include <SDL/SDL_syswm.h>
#include <dlfcn.h>
#endif

namespace {

#ifndef _WIN32
// sdl12-compat asks the window manager for full screen, as SDL 2 does; with
// none on the X server (a bare X session, a kiosk) nothing answers, and the
// window keeps its windowed size where it was. Classic SDL covers the screen
// with a window of its own. Here the game's window is moved over the whole
// screen instead, which SDL then scales the picture to. Xlib is reached
// through the copy SDL already loaded, so nothing else links to it.
void cover_screen_if_unmanaged() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11 || info.info.x11.window == 0) return;
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  auto get_attributes = reinterpret_cast<decltype(&XGetWindowAttributes)>(dlsym(xlib, "XGetWindowAttributes"));
  auto move_resize = reinterpret_cast<decltype(&XMoveResizeWindow)>(dlsym(xlib, "XMoveResizeWindow"));
  auto raise = reinterpret_cast<decltype(&XRaiseWindow)>(dlsym(xlib, "XRaiseWindow"));
  auto flush = reinterpret_cast<decltype(&XFlush)>(dlsym(xlib, "XFlush"));
  Display* display = info.info.x11.display;
  XWindowAttributes root;
  // A window manager is the one client that redirects the root's children.
  if (get_attributes != nullptr && move_resize != nullptr && raise != nullptr && flush != nullptr &&
      get_attributes(display, DefaultRootWindow(display), &root) != 0 &&
      (root.all_event_masks & SubstructureRedirectMask) == 0) {
    move_resize(display, info.info.x11.window, 0, 0, static_cast<unsigned>(root.width),
                static_cast<unsigned>(root.height));
    raise(display, info.info.x11.window);
    flush(display);
  }
  dlclose(xlib);  // SDL still holds it
}
#endif

class DesktopPlatform : public SdlPlatform {
 public:
  bool set_video_mode(const VideoMode& mode) override {
    bool ok = SdlPlatform::set_video_mode(mode);
#ifndef _WIN32
    if (ok && mode.fullscreen && runtime_scales()) cover_screen_if_unmanaged();
#endif
    return ok;
  }
};

}  // namespace

std::unique_ptr<Platform> make_sdl_platform() { return std::make_unique<DesktopPlatform>(); }
