/*
 * Owns the SDL platform for as long as the program runs.
 */
#include "shell/program.h"
#include "shell/sdl_platform.h"

int main(int, char**) {
  auto sdl = make_sdl_platform();
  return run_program(*sdl);
}
