// Preloaded into the game (LD_PRELOAD), it writes the wall-clock time at
// which each pass of the main loop has read its input (the SDL_PollEvent
// call that finds the queue empty), in nanoseconds, one a line, to the file
// $ZX_PASS_LOG. One pass presents one frame, but only the rows that changed
// reach the screen, so a frozen picture shows no presents: the passes are
// what tells a late frame. Built by tools/game_over_frames.sh.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

union SDL_Event;

extern "C" int SDL_PollEvent(SDL_Event* event) {
  static auto poll = reinterpret_cast<int (*)(SDL_Event*)>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
  static std::FILE* log = [] {
    const char* path = std::getenv("ZX_PASS_LOG");
    return path ? std::fopen(path, "w") : nullptr;
  }();
  int got = poll(event);
  if (got == 0 && log) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::fprintf(log, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(log);
  }
  return got;
}
