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

// Every pad of the Gamepad API, from one look at navigator.getGamepads
// (each look makes new objects for every pad), and none before the browser
// has shown the page a pad: pad p's buttons at
// buttons[p * button_count ...], each pressed (1) or not, or its travel
// (0..32767) where travel is set for it; its axes at axes[p * axis_count
// ...], each -32768..32767; a pad that is not there at rest.
EM_JS(void, read_pads, (int pad_count, const int* travel, int* buttons, int button_count, int* axes, int axis_count), {
  if (!Module.zxPadSeen) return;
  const pads = navigator.getGamepads();
  for (let p = 0; p < pad_count; p++) {
    const pad = pads[p];
    const present = pad && pad.connected != false;
    const firstButton = (buttons >> 2) + p * button_count;
    for (let i = 0; i < button_count; i++) {
      const b = present ? pad.buttons[i] : undefined;
      let value = 0;
      if (b && HEAP32[(travel >> 2) + i])
        value = Math.round(Math.min(1, Math.max(0, b.value)) * 32767);
      else if (b)
        value = b.pressed ? 1 : 0;
      HEAP32[firstButton + i] = value;
    }
    const firstAxis = (axes >> 2) + p * axis_count;
    for (let i = 0; i < axis_count; i++) {
      const a = present ? pad.axes[i] : undefined;
      HEAP32[firstAxis + i] = typeof a == "number" ? Math.max(-32768, Math.min(32767, Math.round(a * 32767))) : 0;
    }
  }
});

// The game's sound on one ScriptProcessorNode of an AudioContext at the
// game's own rate, so its samples reach the device as they are, with the
// device's buffers as long as the browser likes ("playback": the node's own
// buffer is longer still, and fewer, longer hand-overs cost the page less).
// (Emscripten's
// SDL makes a new source node and buffer for every 1024 samples and keeps
// five timers going to feed them, which costs the page more than the whole
// game's drawing.) Each buffer the node asks for is filled by `calls` calls
// of the game's callback, `samples` samples each, through zx_fill_sound into
// the floats at `floats`. Held back until a gesture where the browser wants
// one: the first key, click or tap resumes it. 0 if the browser has no such
// context.
EM_JS(int, open_page_sound, (void* platform, int frequency, int samples, int calls, const float* floats), {
  let context;
  try {
    context = new AudioContext({sampleRate : frequency, latencyHint : "playback"});
  } catch (error) {
    return 0;
  }
  const node = context.createScriptProcessor(samples * calls, 0, 1);
  const sound = {context : context, node : node, paused : true};
  node.onaudioprocess = function(event) {
    const out = event.outputBuffer.getChannelData(0);
    if (sound.paused || ABORT) {
      out.fill(0);
      return;
    }
    for (let at = 0; at < out.length; at += samples) {
      Module["_zx_fill_sound"](platform);
      out.set(HEAPF32.subarray(floats >> 2, (floats >> 2) + samples), at);
    }
  };
  node.connect(context.destination);
  const gestures = [ "keydown", "mousedown", "touchstart" ];
  const resume = function() {
    if (context.state == "suspended") context.resume();
  };
  const stopWatching = function() {
    if (context.state == "suspended") return;
    for (const name of gestures) document.removeEventListener(name, resume, true);
    context.removeEventListener("statechange", stopWatching);
  };
  for (const name of gestures) document.addEventListener(name, resume, true);
  context.addEventListener("statechange", stopWatching);
  stopWatching();
  Module.zxSound = sound;
  return 1;
});

EM_JS(void, pause_page_sound, (int paused), {
  if (Module.zxSound) Module.zxSound.paused = paused != 0;
});

// clang-format on

}  // namespace

bool WebPlatform::init() {
  // An 8-bit surface whose lock leaves the canvas alone: the frame is
  // rewritten whole before every unlock, so reading the canvas back (what a
  // lock does by default) is wasted. The page stops the sound at the end.
  EM_ASM({
    SDL.defaults.discardOnLock = true;
    // Every colour of the palette is opaque already: setting each pixel's
    // alpha again at every lock is wasted.
    SDL.defaults.opaqueFrontBuffer = false;
    // A pad shows in navigator.getGamepads only after the browser has told
    // the page of it (gamepadconnected): until then a look at every poll
    // would find nothing, at a cost.
    Module.zxPadSeen = false;
    if (navigator.getGamepads) {
      Module.zxPadSeen = Array.from(navigator.getGamepads()).some(function(pad) { return pad; });
      addEventListener(
          "gamepadconnected", function() { Module.zxPadSeen = true; });
    }
    Module.closeAudio = function() {
      const sound = Module.zxSound;
      if (!sound) return;
      Module.zxSound = null;
      sound.node.onaudioprocess = null;
      sound.node.disconnect();
      sound.context.close();
    };
    // The sound device's state: "suspended" while the browser holds it back
    // (a run started with no gesture, from a pad, until the first key, click
    // or tap), "none" before it opens.
    Module.soundState = function() { return Module.zxSound ? Module.zxSound.context.state : "none"; };
  });
  return SdlPlatform::init();
}

bool WebPlatform::open_audio(const AudioRequest& request) {
  game_callback_ = request.callback;
  game_user_data_ = request.user_data;
  samples_.assign(static_cast<size_t>(request.samples * request.channels), 0);
  floats_.assign(samples_.size(), 0.0f);
  return open_page_sound(this, request.frequency, static_cast<int>(samples_.size()), kCallsPerBuffer, floats_.data()) !=
         0;
}

void WebPlatform::pause_audio(bool paused) { pause_page_sound(paused ? 1 : 0); }

void WebPlatform::close_audio() {
  EM_ASM({ Module.closeAudio(); });
}

// One call of the game's callback, its signed 8-bit samples as Web Audio's
// floats.
void WebPlatform::fill_sound() {
  game_callback_(game_user_data_, samples_.data(), static_cast<int>(samples_.size()));
  for (size_t i = 0; i < samples_.size(); ++i)
    floats_[i] = static_cast<float>(static_cast<int8_t>(samples_[i])) / 128.0f;
}

extern "C" EMSCRIPTEN_KEEPALIVE void zx_fill_sound(WebPlatform* platform) { platform->fill_sound(); }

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
  PadReadings now;
  read_pads(kPads, travel.data(), now.buttons.data(), kButtons, now.axes.data(), kAxes);
  // Pad by pad, its buttons before its axes.
  for (int p = 0; p < kPads; ++p) {
    for (int i = p * kButtons; i < (p + 1) * kButtons; ++i) {
      if (now.buttons[i] != pads_.buttons[i]) pad_changed({PadEvent::Kind::button, p, i % kButtons, now.buttons[i]});
    }
    for (int i = p * kAxes; i < (p + 1) * kAxes; ++i) {
      if (now.axes[i] != pads_.axes[i]) pad_changed({PadEvent::Kind::axis, p, i % kAxes, now.axes[i]});
    }
  }
  pads_ = now;
}

std::unique_ptr<Platform> make_sdl_platform() { return std::make_unique<WebPlatform>(); }
