// The floor that the game's start-up is measured against: SDL2 with the same offscreen GLES 3.0 context the
// game makes for a headless rendered run, one clear of a window of the game's size, one pixel read back (so
// the clear has really been drawn), then a clean exit. It prints the same marker line the game prints when
// its first frame is finished.
//
//   bench_startup_bare [WIDTHxHEIGHT]

#include <cstdio>
#include <cstdlib>

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include "platform/window/GlesContextAttributes.h"

int main(int argc, char** argv) {
  int width = 540;
  int height = 1170;
  if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
    std::fprintf(stderr, "usage: bench_startup_bare [WIDTHxHEIGHT]\n");
    return 2;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL video: %s\n", SDL_GetError());
    return 1;
  }
  platform::RequestGlesContextAttributes();
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                        SDL_WINDOW_OPENGL);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    std::fprintf(stderr, "OpenGL ES 3.0 context: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_GL_MakeCurrent(window, context);
  glViewport(0, 0, width, height);
  glClearColor(0.2f, 0.3f, 0.4f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  unsigned char pixel[4] = {0, 0, 0, 0};
  glReadPixels(width / 2, height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  SDL_GL_SwapWindow(window);
  std::fprintf(stderr, "first frame finished\n");
  const bool cleared = pixel[2] > 90 && pixel[2] < 115;  // 0.4 of 255, whatever the rounding
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  if (!cleared) {
    std::fprintf(stderr, "the clear did not reach the window: %d %d %d\n", pixel[0], pixel[1], pixel[2]);
    return 1;
  }
  return EXIT_SUCCESS;
}
