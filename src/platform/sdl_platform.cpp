// The platform on SDL 1.2, for the desktop (desktop_platform.cpp) and the
// browser (web_platform.cpp).
#include "platform/sdl_platform.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop_fit.h"
#include "platform/environment.h"
#include "platform/gamepad.h"
#include "platform/make_sdl_platform.h"
#include "platform/palette.h"
#include "platform/scaled_picture.h"
#include "platform/stop_request.h"

namespace {

// Set-1 codes by key symbol, for platforms whose key events carry other
// numbers in their scancode field. Covers every key the game reads and the
// rest of the main block, so that a recorded run looks the same everywhere.
uint8_t scancode_from_symbol(SDLKey sym) {
  if (sym >= SDLK_F1 && sym <= SDLK_F10) return static_cast<uint8_t>(59 + (sym - SDLK_F1));
  switch (sym) {
    case SDLK_ESCAPE:
      return 1;
    case SDLK_1:
      return 2;
    case SDLK_2:
      return 3;
    case SDLK_3:
      return 4;
    case SDLK_4:
      return 5;
    case SDLK_5:
      return 6;
    case SDLK_6:
      return 7;
    case SDLK_7:
      return 8;
    case SDLK_8:
      return 9;
    case SDLK_9:
      return 10;
    case SDLK_0:
      return 11;
    case SDLK_MINUS:
      return 12;
    case SDLK_EQUALS:
      return 13;
    case SDLK_BACKSPACE:
      return 14;
    case SDLK_TAB:
      return 15;
    case SDLK_q:
      return 16;
    case SDLK_w:
      return 17;
    case SDLK_e:
      return 18;
    case SDLK_r:
      return 19;
    case SDLK_t:
      return 20;
    case SDLK_y:
      return 21;
    case SDLK_u:
      return 22;
    case SDLK_i:
      return 23;
    case SDLK_o:
      return 24;
    case SDLK_p:
      return 25;
    case SDLK_LEFTBRACKET:
      return 26;
    case SDLK_RIGHTBRACKET:
      return 27;
    case SDLK_RETURN:
      return 28;
    case SDLK_LCTRL:
      return 29;
    case SDLK_a:
      return 30;
    case SDLK_s:
      return 31;
    case SDLK_d:
      return 32;
    case SDLK_f:
      return 33;
    case SDLK_g:
      return 34;
    case SDLK_h:
      return 35;
    case SDLK_j:
      return 36;
    case SDLK_k:
      return 37;
    case SDLK_l:
      return 38;
    case SDLK_SEMICOLON:
      return 39;
    case SDLK_QUOTE:
      return 40;
    case SDLK_BACKQUOTE:
      return 41;
    case SDLK_LSHIFT:
      return 42;
    case SDLK_BACKSLASH:
      return 43;
    case SDLK_z:
      return 44;
    case SDLK_x:
      return 45;
    case SDLK_c:
      return 46;
    case SDLK_v:
      return 47;
    case SDLK_b:
      return 48;
    case SDLK_n:
      return 49;
    case SDLK_m:
      return 50;
    case SDLK_COMMA:
      return 51;
    case SDLK_PERIOD:
      return 52;
    case SDLK_SLASH:
      return 53;
    case SDLK_RSHIFT:
      return 54;
    case SDLK_KP_MULTIPLY:
      return 55;
    case SDLK_LALT:
      return 56;
    case SDLK_SPACE:
      return 57;
    case SDLK_CAPSLOCK:
      return 58;
    case SDLK_F11:
      return 87;
    case SDLK_F12:
      return 88;
    default:
      return 0;
  }
}

// sdl12-compat's settings where the player has not made them (classic SDL
// ignores them all): crisp pixels, and SDL's own software renderer, as a
// machine without a GPU would otherwise scale every frame through a software
// OpenGL at several times the cost.
void choose_runtime_defaults() {
  set_env_default("SDL12COMPAT_SCALE_METHOD", "nearest");
  set_env_default("SDL_RENDER_DRIVER", "software");
  set_env_default("SDL_FRAMEBUFFER_ACCELERATION", "0");
}

constexpr const char* kWindowScaling = "SDL12COMPAT_WINDOW_SCALING";

#ifndef _WIN32
// When the X server goes away, Xlib's default handler calls exit, and on
// sdl12-compat the SDL_Quit run at exit then spins forever on the dead
// connection. Ours says so in one line and leaves at once. Xlib is reached
// through the copy SDL already loaded, so nothing else links to it.
[[noreturn]] int display_lost(void* /*display*/) {
  static const char kLine[] = "zentharax: lost the display: the connection to the X server closed\n";
  ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  (void)written;
  _exit(1);
}

void leave_when_display_lost() {
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  using Handler = int (*)(void*);
  auto set_handler = reinterpret_cast<Handler (*)(Handler)>(dlsym(xlib, "XSetIOErrorHandler"));
  if (set_handler != nullptr) set_handler(display_lost);
  dlclose(xlib);  // SDL still holds it
}
#endif

// Every row of a new surface black, in both buffers of a double-buffered
// one: the game draws rows 0 to 239 only, and sdl12-compat hands over a
// 256-row surface with whatever the memory held.
void clear_surface(SDL_Surface* surface) {
  SDL_FillRect(surface, nullptr, 0);
  if ((surface->flags & SDL_DOUBLEBUF) == 0) return;
  SDL_Flip(surface);
  SDL_FillRect(surface, nullptr, 0);
}

// A reading for each control of a kind SDL counts (none if it answers -1).
std::vector<int> readings(int count) { return std::vector<int>(static_cast<size_t>(std::max(count, 0))); }

}  // namespace

void use_silent_audio() { set_env("SDL_AUDIODRIVER", "dummy"); }

// sdl12-compat is 1.2.50 and later; classic SDL 1.2 ended at 1.2.15.
bool SdlPlatform::runtime_scales() const { return SDL_Linked_Version()->patch >= 50; }

// The window's scale, the largest that fits the desktop unless the player
// chose one: sdl12-compat reads it at every mode switch, and where the
// runtime does not scale, the platform scales the picture by it itself. The
// desktop's size is only known before the first mode switch.
void SdlPlatform::fit_picture_to_desktop() {
  const SDL_VideoInfo* info = SDL_GetVideoInfo();
  if (info != nullptr) {
    desktop_width_ = info->current_w;
    desktop_height_ = info->current_h;
  }
  int fitted = window_scale_for_desktop(desktop_width_, desktop_height_);
  set_env_default(kWindowScaling, std::to_string(fitted).c_str());
  scales_picture_ = !runtime_scales();
  window_scale_ = window_scale_setting(std::getenv(kWindowScaling), fitted);
}

bool SdlPlatform::init() {
  choose_runtime_defaults();
  ask_for_one_pad_layout();
  bool driver_chosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
  // Classic SDL's last resort before dummy is libcaca, which would take the
  // terminal over (and retitle it) before we refuse it below: let it draw
  // nowhere instead.
  if (!driver_chosen) set_env_default("CACA_DRIVER", "null");
  if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO) < 0) return false;
  open_gamepads();
  // SDL turns SIGINT and SIGTERM into quit requests of its own; ours end
  // the game the same way, and a second one at once.
  catch_stop_signals();
  char name[32] = "";
  SDL_VideoDriverName(name, sizeof name);
  // With no display SDL falls back to drivers that show nothing (or the
  // game as characters over the terminal): stop, unless the player asked.
  if (!driver_chosen && shows_no_display(name)) {
    SDL_Quit();
    error_ = no_display_reason(std::getenv("DISPLAY"));
    return false;
  }
#ifndef _WIN32
  if (std::strcmp(name, "x11") == 0) leave_when_display_lost();
#endif
  fit_picture_to_desktop();
  // On X11 the scancode field is the X keycode: set-1 plus 8. On Windows it
  // is the set-1 code itself. Elsewhere the key symbol is mapped.
  if (std::strcmp(name, "x11") == 0) {
    scancode_offset_ = 8;
  } else if (std::strcmp(name, "windib") == 0 || std::strcmp(name, "directx") == 0) {
    scancode_offset_ = 0;
  } else {
    scancode_offset_ = -1;
  }
  SDL_WM_SetCaption("ZENTHARAX", "ZENTHARAX");
  start_ = std::chrono::steady_clock::now();
  return true;
}

const char* SdlPlatform::error() { return error_.empty() ? SDL_GetError() : error_.c_str(); }

void SdlPlatform::quit_at_exit() { atexit(SDL_Quit); }

void SdlPlatform::set_caption(const std::string& caption) { SDL_WM_SetCaption(caption.c_str(), caption.c_str()); }

void SdlPlatform::set_window_icon(const std::string& bmp_path) {
  SDL_Surface* icon = SDL_LoadBMP(bmp_path.c_str());
  if (icon == nullptr) return;
  // One bit a pixel, set where the icon is not black.
  int row_bytes = (icon->w + 7) / 8;
  std::vector<Uint8> mask(static_cast<size_t>(row_bytes) * static_cast<size_t>(icon->h), 0);
  SDL_LockSurface(icon);
  for (int y = 0; y < icon->h; ++y) {
    for (int x = 0; x < icon->w; ++x) {
      Uint32 pixel = 0;
      std::memcpy(&pixel, static_cast<Uint8*>(icon->pixels) + y * icon->pitch + x * icon->format->BytesPerPixel,
                  icon->format->BytesPerPixel);
      Uint8 r, g, b;
      SDL_GetRGB(pixel, icon->format, &r, &g, &b);
      if (r != 0 || g != 0 || b != 0)
        mask[static_cast<size_t>(y) * static_cast<size_t>(row_bytes) + static_cast<size_t>(x / 8)] |=
            static_cast<Uint8>(0x80 >> (x % 8));
    }
  }
  SDL_UnlockSurface(icon);
  SDL_WM_SetIcon(icon, mask.data());
  SDL_FreeSurface(icon);
}

bool SdlPlatform::open_audio(const AudioRequest& request) {
  spec_.freq = request.frequency;
  spec_.format = AUDIO_S8;
  spec_.channels = static_cast<Uint8>(request.channels);
  spec_.samples = static_cast<Uint16>(request.samples);
  spec_.callback = request.callback;
  spec_.userdata = request.user_data;
  // No record for the obtained values: SDL converts to the device's format.
  return SDL_OpenAudio(&spec_, nullptr) >= 0;
}

void SdlPlatform::pause_audio(bool paused) { SDL_PauseAudio(paused ? 1 : 0); }

void SdlPlatform::close_audio() { SDL_CloseAudio(); }

void SdlPlatform::lock_audio() { SDL_LockAudio(); }

void SdlPlatform::unlock_audio() { SDL_UnlockAudio(); }

Uint32 SdlPlatform::surface_flags() const { return SDL_HWSURFACE; }

// The game asks for its own modes (320 x 240 or 320 x 256); where the
// runtime does not scale them, the surface is the scaled window or the whole
// desktop, and the picture is placed in it.
bool SdlPlatform::set_video_mode(const VideoMode& mode) {
  Uint32 flags = surface_flags();
  if (mode.double_buffered) flags |= SDL_DOUBLEBUF;
  if (mode.fullscreen) flags |= SDL_FULLSCREEN;
  PicturePlace place =
      scales_picture_ ? place_picture(mode, window_scale_, desktop_width_, desktop_height_) : unscaled_place(mode);
  SDL_Surface* surface = SDL_SetVideoMode(place.surface_width, place.surface_height, 8, flags);
  bool ok = surface != nullptr;
  if (!ok && screen_ != nullptr) {
    // A failed switch may have taken the old surface with it: ask for the
    // mode we had again, so drawing always has a valid surface.
    surface = SDL_SetVideoMode(place_.surface_width, place_.surface_height, 8, current_flags_);
  }
  if (surface == nullptr) return false;
  screen_ = surface;
  if (ok) {
    place_ = place;
    current_flags_ = flags;
  }
  put_palette_in_force();
  clear_surface(screen_);
  // A software surface keeps what it was given, so a frame's unchanged rows
  // need not be shown again; the surface is all black (palette value 0) now.
  updates_rows_ = scales_picture_ && (screen_->flags & SDL_DOUBLEBUF) == 0;
  if (updates_rows_) {
    shown_.fill(0);
    SDL_UpdateRect(screen_, 0, 0, 0, 0);
  }
  return ok;
}

// Where the platform scales, only the rows that changed since the last
// frame are scaled and shown again: most of a frame is the same black.
void SdlPlatform::present(const uint8_t* frame) {
  SDL_LockSurface(screen_);
  auto* pixels = static_cast<uint8_t*>(screen_->pixels);
  if (!updates_rows_) {
    copy_scaled(frame, 0, kPictureRows, pixels, screen_->pitch, place_);
    SDL_UnlockSurface(screen_);
    flip();
    return;
  }
  RowSpan spans[kMaxRowSpans];
  int count = changed_row_spans(shown_.data(), frame, spans);
  for (int i = 0; i < count; ++i) {
    copy_scaled(frame, spans[i].first_row, spans[i].end_row, pixels, screen_->pitch, place_);
  }
  SDL_UnlockSurface(screen_);
  std::memcpy(shown_.data(), frame, shown_.size());
  show_rows(spans, count);
}

void SdlPlatform::fill(uint8_t colour) {
  SDL_LockSurface(screen_);
  fill_scaled(colour, static_cast<uint8_t*>(screen_->pixels), screen_->pitch, place_);
  SDL_UnlockSurface(screen_);
  if (!updates_rows_) {
    flip();
    return;
  }
  shown_.fill(colour);
  const RowSpan all{0, kPictureRows};
  show_rows(&all, 1);
}

// The picture's rows of the spans put on the screen, as a flip would, paced
// like one.
void SdlPlatform::show_rows(const RowSpan* spans, int count) {
  SDL_Rect rects[kMaxRowSpans];
  const int k = place_.scale;
  for (int i = 0; i < count; ++i) {
    rects[i] = {static_cast<Sint16>(place_.left), static_cast<Sint16>(place_.top + spans[i].first_row * k),
                static_cast<Uint16>(kPictureWidth * k),
                static_cast<Uint16>((spans[i].end_row - spans[i].first_row) * k)};
  }
  if (count > 0) SDL_UpdateRects(screen_, count, rects);
  wait_for_display_tick();
}

bool SdlPlatform::poll_event(KeyEvent& event) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // A deliberate change from the old game, which ignored the close
    // button: the window's close request (its button, Alt+F4) ends the game
    // as the stop signals do, through a held Escape and the normal shutdown.
    if (e.type == SDL_QUIT) stop_requested = true;
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) continue;
    event.down = e.type == SDL_KEYDOWN;
    event.scancode = map_scancode(e.key.keysym);
    if (keyboard_changed(event)) return true;
  }
  return next_pad_key(event);
}

uint32_t SdlPlatform::ticks() { return SDL_GetTicks(); }

uint64_t SdlPlatform::now_us() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count());
}

void SdlPlatform::sleep_us(uint64_t us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

// On sdl12-compat, buttons and axes in SDL's game controller layout, the
// same places on every pad it knows; the player's own setting wins.
void SdlPlatform::ask_for_one_pad_layout() { set_env_default("SDL12COMPAT_USE_GAME_CONTROLLERS", "1"); }

// Every joystick present now. Without a joystick subsystem the keyboard
// alone plays, as it always could. Neither SDL 1.2 runtime tells of a pad
// plugged in later. Pads are read by their state at each poll: sdl12-compat
// sends no events for pads in the game controller layout.
void SdlPlatform::open_gamepads() {
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0) return;
  SDL_JoystickEventState(SDL_IGNORE);
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    SDL_Joystick* joystick = SDL_JoystickOpen(i);
    if (joystick == nullptr) continue;
    pads_.push_back({joystick, readings(SDL_JoystickNumButtons(joystick)), readings(SDL_JoystickNumAxes(joystick)),
                     readings(SDL_JoystickNumHats(joystick))});
  }
}

// The pads' keys come after the keyboard's in each round of polling: when
// those are all taken, the controls that changed since the last reading.
bool SdlPlatform::next_pad_key(KeyEvent& event) {
  if (pad_keys_taken_ == pad_keys_.size()) {
    pad_keys_.clear();
    pad_keys_taken_ = 0;
    read_gamepads();
  }
  if (pad_keys_taken_ == pad_keys_.size()) return false;
  event = pad_keys_[pad_keys_taken_++];
  return true;
}

static_assert(pad_hat::kUp == SDL_HAT_UP && pad_hat::kRight == SDL_HAT_RIGHT && pad_hat::kDown == SDL_HAT_DOWN &&
              pad_hat::kLeft == SDL_HAT_LEFT);

void SdlPlatform::read_gamepads() {
  if (pads_.empty()) return;
  SDL_JoystickUpdate();
  for (int p = 0; p < static_cast<int>(pads_.size()); ++p) {
    OpenPad& pad = pads_[static_cast<size_t>(p)];
    read_controls(p, PadEvent::Kind::button, pad.buttons,
                  [&](int i) { return SDL_JoystickGetButton(pad.joystick, i); });
    read_controls(p, PadEvent::Kind::axis, pad.axes, [&](int i) { return SDL_JoystickGetAxis(pad.joystick, i); });
    read_controls(p, PadEvent::Kind::hat, pad.hats, [&](int i) { return SDL_JoystickGetHat(pad.joystick, i); });
  }
}

// Each control of one kind whose reading differs from the last one.
template <typename Read>
void SdlPlatform::read_controls(int pad, PadEvent::Kind kind, std::vector<int>& last, Read read) {
  for (int i = 0; i < static_cast<int>(last.size()); ++i) {
    int now = read(i);
    int& reading = last[static_cast<size_t>(i)];
    if (now == reading) continue;
    reading = now;
    pad_changed({kind, pad, i, now});
  }
}

uint8_t SdlPlatform::map_scancode(const SDL_keysym& key) const {
  if (scancode_offset_ >= 0 && key.scancode >= scancode_offset_) {
    auto code = static_cast<uint8_t>(key.scancode - scancode_offset_);
    if (code != 0) return code;
  }
  return scancode_from_symbol(key.sym);
}

void SdlPlatform::put_palette_in_force() {
  SDL_Color colours[256];
  for (int v = 0; v < 256; ++v) {
    Rgb c = palette_colour(static_cast<uint8_t>(v));
    colours[v] = {c.r, c.g, c.b, 0};
  }
  // Returns 1 on classic SDL and 0 on sdl12-compat even when it works, so
  // its result says nothing.
  SDL_SetColors(screen_, colours, 0, 256);
}

// Neither SDL build waits for the display in SDL_Flip.
void SdlPlatform::flip() {
  SDL_Flip(screen_);
  wait_for_display_tick();
}
