// Preloaded into the game (LD_PRELOAD), it writes the wall-clock time of
// every SDL_Flip, in nanoseconds, one a line, to the file $ZX_FLIP_LOG: the
// intervals between presented frames, seen from the game's own side.
// Built by tools/game_over_frames.sh.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

struct SDL_Surface;

extern "C" int SDL_Flip(SDL_Surface* screen) {
  using Flip = int (*)(SDL_Surface*);
  static Flip real = reinterpret_cast<Flip>(dlsym(RTLD_NEXT, "SDL_Flip"));
  static std::FILE* log = [] {
    const char* path = std::getenv("ZX_FLIP_LOG");
    return path ? std::fopen(path, "w") : nullptr;
  }();
  int result = real(screen);
  if (log) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::fprintf(log, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(log);
  }
  return result;
}
