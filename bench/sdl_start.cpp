// The floor of a process start: a program linked with SDL2 that starts its event
// system and ends. For the cold start benchmark.
#include <SDL.h>

int main(int, char**) {
  if (SDL_Init(SDL_INIT_EVENTS) != 0) return 1;
  SDL_Quit();
  return 0;
}
