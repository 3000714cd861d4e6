/*
 * Plays the show in an SDL window. Session runs the program with WindowHost as its host, and each
 * picture that arrives is also the moment to handle window events and to hold virtual time back to
 * the wall clock. Closing the window throws WindowClosed from inside that callback, which unwinds
 * the running program to RunWindow and ends with exit code 0.
 */
#include "frontend/window_host.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "frontend/render.h"
#include "frontend/session.h"
#include "platform/machine.h"

namespace vk {

namespace {

struct WindowClosed {};

// SDL keys to set-1 make codes and the characters they type.
uint8_t ScanCodeFor(SDL_Keycode key) {
  if (key == SDLK_ESCAPE) return kScanEsc;
  if (key == SDLK_RETURN || key == SDLK_KP_ENTER) return 0x1C;
  if (key == SDLK_BACKSPACE) return 0x0E;
  // SDL's key codes for printable keys are the ASCII codes of the unshifted characters, so they
  // can be looked up directly. A result of 0 makes Pump ignore the key.
  if (key >= 0x20 && key < 0x7F) return ScanCodeForCharacter(static_cast<uint8_t>(key));
  return 0;
}

class WindowHost final : public Host {
 public:
  explicit WindowHost(const Options& options) : options_(options) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
      throw HostError{std::string("cannot start SDL: ") + SDL_GetError()};
    window_ = SDL_CreateWindow("Vornalisk", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               320 * options.scale, 240 * options.scale,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) throw HostError{std::string("cannot open a window: ") + SDL_GetError()};
    renderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // Falls back to whatever renderer SDL offers, without asking for acceleration or vsync.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) throw HostError{std::string("cannot draw in the window: ") + SDL_GetError()};
    // SDL reads this hint when a texture is created, so it must be set before the first Present.
    // "0" selects nearest-pixel scaling.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    start_ = Clock::now();
  }
  ~WindowHost() override {
    for (SDL_Texture* t : textures_)
      if (t) SDL_DestroyTexture(t);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  void OnPicture(const Picture& picture) override {
    // Keys reach the machine before the wait, and the picture is shown only when its time has
    // come.
    Pump(CurrentMachine());
    Pace(picture.time);
    Present(picture);
  }

  void OnConsole(uint8_t character) override {
    std::fputc(character, stdout);
    if (character == '\n') std::fflush(stdout);
  }

  bool WaitForKey(Machine& machine) override {
    // OnConsole flushes only at a newline, so a prompt that ends without one would otherwise stay
    // hidden during the wait.
    std::fflush(stdout);
    // Time goes on while the person thinks; pictures keep coming.
    while (!machine.BiosKeyWaiting()) machine.Advance(kNanosPerSecond / 100);
    return true;
  }

 private:
  using Clock = std::chrono::steady_clock;

  void Pump(Machine& machine) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) throw WindowClosed{};
      // The window system's auto-repeat is dropped: a held key gives the machine one press and,
      // later, one release.
      if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && !e.key.repeat) {
        const uint8_t code = ScanCodeFor(e.key.keysym.sym);
        if (code) machine.KeyNow(code, e.type == SDL_KEYDOWN);
      }
    }
  }

  // Virtual time runs no faster than the wall clock.
  void Pace(Nanos virtual_time) {
    // Due times count from start_, not from the previous picture, so oversleeping does not add up.
    // A late picture is shown without waiting.
    const auto due = start_ + std::chrono::nanoseconds(virtual_time);
    if (due > Clock::now()) std::this_thread::sleep_until(due);
  }

  void Present(const Picture& picture) {
    const bool text = picture.mode == VideoMode::kText80x25;
    const int w = PictureWidth(picture), h = PictureHeight(picture);
    // Each mode keeps a texture of its own size, made on first use and reused when the mode
    // returns.
    SDL_Texture*& texture = textures_[text ? 1 : 0];
    if (!texture) {
      texture =
          SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
      if (!texture) throw HostError{std::string("cannot make a texture: ") + SDL_GetError()};
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
      // SDL gives the pitch in bytes, RenderArgb wants it in 4-byte pixels.
      RenderArgb(picture, static_cast<uint32_t*>(pixels), pitch / 4);
      SDL_UnlockTexture(texture);
    }
    // The picture fills the largest 4:3 area the window holds.
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    // Full width is tried first, then full height: 1920 x 1080 would need 1440 rows, so it becomes
    // 1440 x 1080 with bars of 240 at each side.
    int dw = ow, dh = ow * 3 / 4;
    if (dh > oh) dh = oh, dw = oh * 4 / 3;
    const SDL_Rect dst{(ow - dw) / 2, (oh - dh) / 2, dw, dh};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture, nullptr, &dst);
    SDL_RenderPresent(renderer_);
  }

  Options options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* textures_[2] = {nullptr, nullptr};
  Clock::time_point start_;
};

}  // namespace

int RunWindow(const Options& options) {
  try {
    // Declared before the session, so the host outlives the machine that holds a pointer to it.
    WindowHost host(options);
    Session session(options);
    return session.Run(host);
  } catch (const WindowClosed&) {
    return 0;
  }
}

}  // namespace vk
