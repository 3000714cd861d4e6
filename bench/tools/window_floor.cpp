// The least a window can cost: a bare SDL program that shows a changing
// 320 x 200 picture at the show's 70 pictures a second, drawn as the
// program draws it (one streaming texture, written through SDL_LockTexture;
// sharp: nearest into a whole-multiple target texture, then linear to the
// window's area), and nothing else: no emulation, no sound. It prints the
// CPU of its main thread and of the whole process over the run, so that the
// window's own figures can be read against what the renderer costs anyway.
//
// Usage: window_floor [seconds=20] [sharp|nearest|none] [pictures a second=70]
//   none: present the window without drawing a picture (the present alone)
#include <SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
  const std::string mode = argc > 2 ? argv[2] : "sharp";
  const int rate = argc > 3 ? std::atoi(argv[3]) : 70;
  constexpr int kW = 320, kH = 200, kWindowW = 960, kWindowH = 720;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "window_floor: %s\n", SDL_GetError());
    return 2;
  }
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        kWindowW, kWindowH, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
             : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "window_floor: %s\n", SDL_GetError());
    return 2;
  }
  SDL_Texture* source =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kW, kH);
  SDL_Texture* sharp = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_TARGET, kW * 3, kH * 3);
  SDL_SetTextureScaleMode(source, SDL_ScaleModeNearest);
  SDL_SetTextureScaleMode(sharp, SDL_ScaleModeLinear);
  // Two pictures in turn, so that every upload is a new picture.
  std::vector<uint32_t> pictures[2];
  for (int k = 0; k < 2; ++k) {
    pictures[k].resize(kW * kH);
    for (int i = 0; i < kW * kH; ++i)
      pictures[k][i] = 0xFF000000u | static_cast<uint32_t>((i * 2654435761u) >> (k ? 8 : 5));
  }
  const double process0 = CpuSeconds(RUSAGE_SELF), thread0 = CpuSeconds(RUSAGE_THREAD);
  const auto start = std::chrono::steady_clock::now();
  const auto period = std::chrono::nanoseconds(1'000'000'000 / rate);
  long shown = 0;
  const SDL_Rect area{0, 0, kWindowW, kWindowH};
  for (auto due = start; due - start < std::chrono::duration<double>(seconds); due += period) {
    std::this_thread::sleep_until(due);
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) due = start + std::chrono::hours(1);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    if (mode != "none") {
      void* pixels = nullptr;
      int pitch = 0;
      if (SDL_LockTexture(source, nullptr, &pixels, &pitch) == 0) {
        for (int y = 0; y < kH; ++y)
          std::memcpy(static_cast<uint8_t*>(pixels) + y * pitch, &pictures[shown & 1][y * kW],
                      kW * 4);
        SDL_UnlockTexture(source);
      }
      SDL_Texture* shown_texture = source;
      if (mode == "sharp") {
        SDL_SetRenderTarget(renderer, sharp);
        SDL_RenderCopy(renderer, source, nullptr, nullptr);
        SDL_SetRenderTarget(renderer, nullptr);
        shown_texture = sharp;
      }
      SDL_RenderClear(renderer);
      SDL_RenderCopy(renderer, shown_texture, nullptr, &area);
    } else {
      SDL_RenderClear(renderer);
    }
    SDL_RenderPresent(renderer);
    ++shown;
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "%s, %d a second: %ld pictures in %.1f s; main thread %.1f%% of a core, whole process "
      "%.1f%%\n",
      mode.c_str(), rate, shown, wall, 100 * (CpuSeconds(RUSAGE_THREAD) - thread0) / wall,
      100 * (CpuSeconds(RUSAGE_SELF) - process0) / wall);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
