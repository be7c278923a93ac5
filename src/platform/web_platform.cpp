// The browser backend (see web_platform.h).
#include "platform/web_platform.h"

#include <emscripten.h>

#include "platform/make_sdl_platform.h"

bool WebPlatform::init() {
  // An 8-bit surface whose lock leaves the canvas alone: the frame is
  // rewritten whole before every unlock, so reading the canvas back (what a
  // lock does by default) is wasted.
  EM_ASM(SDL.defaults.discardOnLock = true;);
  return SdlPlatform::init();
}

// Emscripten's SDL refuses signed 8-bit samples; unsigned ones are the same
// samples with the sign bit flipped.
bool WebPlatform::open_audio(const AudioRequest& request) {
  game_callback_ = request.callback;
  game_user_data_ = request.user_data;
  return open_audio_as(request, AUDIO_U8, play_flipped, this);
}

void WebPlatform::play_flipped(void* self, Uint8* stream, int length) {
  auto* platform = static_cast<WebPlatform*>(self);
  platform->game_callback_(platform->game_user_data_, stream, length);
  for (int i = 0; i < length; ++i) stream[i] ^= 0x80;
}

// Without SDL_HWPALETTE, Emscripten's SDL gives an 8-bit mode a 32-bit
// surface and converts it on every lock and unlock.
Uint32 WebPlatform::surface_flags() const { return SDL_HWSURFACE | SDL_HWPALETTE; }

// The page scales the canvas (with CSS, crisp): the surface stays the mode's.
bool WebPlatform::runtime_scales() const { return true; }

// Emscripten's SDL ignores SDL_FULLSCREEN; the page asks the browser for it.
bool WebPlatform::set_video_mode(const VideoMode& mode) {
  bool ok = SdlPlatform::set_video_mode(mode);
  if (ok) {
    EM_ASM(
        {
          if (Module.onDisplayMode) Module.onDisplayMode($0, $1, $2);
        },
        mode.width, mode.height, mode.fullscreen ? 1 : 0);
  }
  return ok;
}

// A flip that is late does not wait for the next display tick; it still
// has to let the page show the frame.
void WebPlatform::present(const uint8_t* frame) {
  slept_ = false;
  SdlPlatform::present(frame);
  yield_unless_slept();
}

void WebPlatform::fill(uint8_t colour) {
  slept_ = false;
  SdlPlatform::fill(colour);
  yield_unless_slept();
}

void WebPlatform::yield_unless_slept() {
  if (!slept_) sleep_us(0);
}

void WebPlatform::sleep_us(uint64_t us) {
  slept_ = true;
  emscripten_sleep(static_cast<unsigned>((us + 500) / 1000));
}

std::unique_ptr<Platform> make_sdl_platform() { return std::make_unique<WebPlatform>(); }
