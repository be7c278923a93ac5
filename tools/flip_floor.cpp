// The cost floor of the game's platform: an SDL 1.2 program that does nothing
// but fill and flip an 8-bit surface 60 times a second, paced the way the game
// paces itself. Its surface is 320 x 240, or that times the whole number given
// as its argument: the size of the window the platform scales the game's
// picture to on classic SDL. The running-cost script measures the game
// against it. Escape or a kill ends it.
#include <SDL/SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
  int scale = argc > 1 ? std::atoi(argv[1]) : 1;
  if (scale < 1) return 2;
  if (SDL_Init(SDL_INIT_VIDEO) < 0) return 1;
  SDL_Surface* screen = SDL_SetVideoMode(320 * scale, 240 * scale, 8, SDL_HWSURFACE | SDL_DOUBLEBUF);
  if (screen == nullptr) return 1;
  SDL_WM_SetCaption("flip floor", "flip floor");
  auto next = std::chrono::steady_clock::now();
  for (unsigned frame = 0;; ++frame) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE)) {
        SDL_Quit();
        return 0;
      }
    }
    SDL_LockSurface(screen);
    auto* pixels = static_cast<Uint8*>(screen->pixels);
    for (int y = 0; y < screen->h; ++y) std::memset(pixels + y * screen->pitch, static_cast<int>(frame + y), screen->w);
    SDL_UnlockSurface(screen);
    SDL_Flip(screen);
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
  }
}
