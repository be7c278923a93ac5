// A gamepad for the end-to-end tests on a machine without input devices:
// preloaded into the game on sdl12-compat, it plugs a virtual game
// controller into the SDL2 underneath just before the game starts SDL, so
// the game finds it like any pad, then works its buttons and axes as told,
// one command a line, through the FIFO named by ZX_VIRTUAL_PAD_FIFO:
//   button N 1|0    press or release button N (SDL's game controller order)
//   axis N VALUE    move axis N to VALUE (-32768..32767)
//   unplug          take the pad away
// The few SDL2 calls are looked up in the library sdl12-compat loaded; their
// signatures are SDL2's stable ABI.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr uint32_t kSdl2InitJoystick = 0x200;
constexpr int kSdl2JoystickTypeGameController = 1;
// Six axes (two sticks, two triggers) and the fifteen classic buttons, A to
// d-pad right: SDL2 gives a virtual pad of this shape its standard mapping.
constexpr int kAxes = 6;
constexpr int kButtons = 15;
constexpr int kLeftTrigger = 4;
constexpr int kRightTrigger = 5;

struct Sdl2 {
  int (*init_subsystem)(uint32_t);
  int (*attach_virtual)(int type, int axes, int buttons, int hats);
  int (*detach_virtual)(int device_index);
  void* (*open)(int device_index);
  int (*set_button)(void* joystick, int button, uint8_t value);
  int (*set_axis)(void* joystick, int axis, int16_t value);
  const char* (*error)();
};

template <typename F>
bool find(void* library, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(library, name));
  return f != nullptr;
}

bool load(Sdl2& s) {
  // Only sdl12-compat has SDL2 loaded by now; on classic SDL there is no pad.
  void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
  return library != nullptr && find(library, "SDL_InitSubSystem", s.init_subsystem) &&
         find(library, "SDL_JoystickAttachVirtual", s.attach_virtual) &&
         find(library, "SDL_JoystickDetachVirtual", s.detach_virtual) && find(library, "SDL_JoystickOpen", s.open) &&
         find(library, "SDL_JoystickSetVirtualButton", s.set_button) &&
         find(library, "SDL_JoystickSetVirtualAxis", s.set_axis) && find(library, "SDL_GetError", s.error);
}

void fail(const char* what, const Sdl2* s) {
  std::fprintf(stderr, "virtual pad: %s%s%s\n", what, s ? ": " : "", s ? s->error() : "");
  std::exit(3);
}

void follow_commands(Sdl2 s, void* pad, int device_index, const char* fifo) {
  FILE* in = std::fopen(fifo, "r");
  if (in == nullptr) fail("cannot open the command FIFO", nullptr);
  char line[128];
  while (std::fgets(line, sizeof line, in) != nullptr) {
    int n = 0, value = 0;
    if (std::sscanf(line, "button %d %d", &n, &value) == 2) {
      if (s.set_button(pad, n, static_cast<uint8_t>(value)) < 0) fail("button", &s);
    } else if (std::sscanf(line, "axis %d %d", &n, &value) == 2) {
      if (s.set_axis(pad, n, static_cast<int16_t>(value)) < 0) fail("axis", &s);
    } else if (std::strcmp(line, "unplug\n") == 0) {
      if (s.detach_virtual(device_index) < 0) fail("unplug", &s);
    } else {
      fail("unknown command", nullptr);
    }
    std::fprintf(stderr, "virtual pad: %s", line);
  }
  std::fclose(in);
}

void plug_in() {
  const char* fifo = std::getenv("ZX_VIRTUAL_PAD_FIFO");
  Sdl2 s{};
  if (fifo == nullptr || !load(s)) fail("needs ZX_VIRTUAL_PAD_FIFO and sdl12-compat", nullptr);
  if (s.init_subsystem(kSdl2InitJoystick) < 0) fail("joystick subsystem", &s);
  int index = s.attach_virtual(kSdl2JoystickTypeGameController, kAxes, kButtons, 0);
  if (index < 0) fail("attach", &s);
  void* pad = s.open(index);
  if (pad == nullptr) fail("open", &s);
  // Triggers rest fully out, as on a real pad.
  if (s.set_axis(pad, kLeftTrigger, -32768) < 0 || s.set_axis(pad, kRightTrigger, -32768) < 0) fail("axis", &s);
  std::thread(follow_commands, s, pad, index, fifo).detach();
}

}  // namespace

// The game's SDL_Init: the pad goes in first, so SDL finds it at start-up.
extern "C" int SDL_Init(uint32_t flags) {
  static bool plugged = false;
  if (!plugged) {
    plugged = true;
    plug_in();
  }
  auto real = reinterpret_cast<int (*)(uint32_t)>(dlsym(RTLD_NEXT, "SDL_Init"));
  return real(flags);
}
