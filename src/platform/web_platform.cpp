// The browser backend (see web_platform.h).
#include "platform/web_platform.h"

#include <emscripten.h>

#include "platform/key_codes.h"
#include "platform/keys.h"
#include "platform/make_sdl_platform.h"

namespace {

// clang-format off: JavaScript, which it would break apart.
// The page's next key: 1 down, 0 up, with its KeyboardEvent.code in code;
// -1 when there is none.
EM_JS(int, take_page_key, (char* code, int size), {
  const key = Module.takeKey ? Module.takeKey() : null;
  if (!key) return -1;
  stringToUTF8(key.code, code, size);
  return key.down ? 1 : 0;
});

// Whether the player has left the tab or the window since the last ask.
EM_JS(int, take_page_left, (), { return Module.takeLeft && Module.takeLeft() ? 1 : 0; });

// One pad of the Gamepad API, at rest when there is none at that index:
// each button pressed (1) or not, or its travel (0..32767) where travel is
// set for it; each axis -32768..32767.
EM_JS(void, read_pad, (int index, const int* travel, int* buttons, int button_count, int* axes, int axis_count), {
  const pads = navigator.getGamepads ? navigator.getGamepads() : [];
  const pad = pads[index];
  const present = pad && pad.connected != false;
  for (let i = 0; i < button_count; i++) {
    const b = present ? pad.buttons[i] : undefined;
    let value = 0;
    if (b && HEAP32[(travel >> 2) + i])
      value = Math.round(Math.min(1, Math.max(0, b.value)) * 32767);
    else if (b)
      value = b.pressed ? 1 : 0;
    HEAP32[(buttons >> 2) + i] = value;
  }
  for (let i = 0; i < axis_count; i++) {
    const a = present ? pad.axes[i] : undefined;
    HEAP32[(axes >> 2) + i] = typeof a == "number" ? Math.max(-32768, Math.min(32767, Math.round(a * 32767))) : 0;
  }
});

// clang-format on

}  // namespace

bool WebPlatform::init() {
  // An 8-bit surface whose lock leaves the canvas alone: the frame is
  // rewritten whole before every unlock, so reading the canvas back (what a
  // lock does by default) is wasted. The page stops the sound at the end.
  EM_ASM({
    SDL.defaults.discardOnLock = true;
    Module.closeAudio = function() {
      _SDL_CloseAudio();
      if (SDL.audioContext) SDL.audioContext.close();
      SDL.audioContext = null;
    };
    // The sound device's state: "suspended" while the browser holds it back
    // (a run started with no gesture, from a pad, until the first key, click
    // or tap), "none" before it opens.
    Module.soundState = function() { return SDL.audioContext ? SDL.audioContext.state : "none"; };
  });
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

// Emscripten's SDL names keys by their label (an AZERTY A is Q to it): its
// events are dropped, and the page's keys, named by place, read instead.
bool WebPlatform::poll_event(KeyEvent& event) {
  SDL_Event ignored;
  while (SDL_PollEvent(&ignored)) {
  }
  if (next_page_key(event)) return true;
  return next_pad_key(event);
}

bool WebPlatform::next_page_key(KeyEvent& event) {
  if (take_page_left() != 0 && pausable_) {
    pausable_ = false;
    pause_keys_due_ = 2;
  }
  if (pause_keys_due_ > 0) {
    event = {static_cast<uint8_t>(key::kP), pause_keys_due_ == 2};
    --pause_keys_due_;
    return true;
  }
  char code[32];
  for (int down; (down = take_page_key(code, sizeof code)) >= 0;) {
    uint8_t scancode = scancode_from_key_code(code);
    if (scancode == 0) continue;
    event = {scancode, down == 1};
    if (keyboard_changed(event)) return true;
  }
  return false;
}

void WebPlatform::set_pausable(bool pausable) { pausable_ = pausable; }

void WebPlatform::data_written(const std::string& directory) {
  EM_ASM(
      {
        if (Module.onDataWritten) Module.onDataWritten(UTF8ToString($0));
      },
      directory.c_str());
}

void WebPlatform::read_gamepads() {
  std::array<int, kButtons> travel{};
  for (int b = 0; b < kButtons; ++b) travel[b] = reads_travel(b) ? 1 : 0;
  for (int p = 0; p < kPads; ++p) {
    PadReading now;
    read_pad(p, travel.data(), now.buttons.data(), kButtons, now.axes.data(), kAxes);
    PadReading& last = pads_[p];
    for (int b = 0; b < kButtons; ++b) {
      if (now.buttons[b] != last.buttons[b]) pad_changed({PadEvent::Kind::button, p, b, now.buttons[b]});
    }
    for (int a = 0; a < kAxes; ++a) {
      if (now.axes[a] != last.axes[a]) pad_changed({PadEvent::Kind::axis, p, a, now.axes[a]});
    }
    last = now;
  }
}

std::unique_ptr<Platform> make_sdl_platform() { return std::make_unique<WebPlatform>(); }
