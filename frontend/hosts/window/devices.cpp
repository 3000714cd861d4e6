// The window host: the window's icon and the sound device.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "frontend/hosts/window/window.h"

namespace vk {

namespace {

// Sound through SDL's queue, as interleaved 16-bit stereo: a frame is 4 bytes, which is the factor
// between frames and SDL's byte counts. SDL opens a device paused, so queued sound waits until
// Play(true).
class SdlSound final : public SoundOut {
 public:
  static std::unique_ptr<SoundOut> Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    SDL_AudioSpec want{}, have{};
    want.freq = static_cast<int>(kPlaybackRateHz);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    // Allowing no changes makes SDL convert to the hardware's format itself, so the rate and frame
    // size assumed elsewhere hold.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
      // Nor does the driver go on looking for devices (and saying so) later.
      const std::string why = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      // Set again after the shutdown, which may replace the error, because OpenSound prints it.
      // The "%s" keeps percent signs in the text from being read as formats.
      SDL_SetError("%s", why.c_str());
      return nullptr;
    }
    return std::unique_ptr<SoundOut>(
        new SdlSound(device, have.samples ? have.samples : kDeviceFrames));
  }
  ~SdlSound() override { SDL_CloseAudioDevice(device_); }
  void Queue(const int16_t* samples, size_t frames) override {
    SDL_QueueAudio(device_, samples, static_cast<Uint32>(frames * 4));
  }
  int64_t Queued() override { return SDL_GetQueuedAudioSize(device_) / 4; }
  void Play(bool on) override { SDL_PauseAudioDevice(device_, on ? 0 : 1); }
  void Clear() override { SDL_ClearQueuedAudio(device_); }
  int64_t BlockFrames() const override { return block_; }

 private:
  SdlSound(SDL_AudioDeviceID device, int64_t block) : device_(device), block_(block) {}
  SDL_AudioDeviceID device_;
  int64_t block_;
};

}  // namespace

std::unique_ptr<SoundOut> OpenSdlSound() {
  return SdlSound::Open();
}

bool NoRealDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return true;
  const std::string name = driver;
  if (name != "offscreen" && name != "dummy") return false;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  // An offscreen or dummy driver counts as no display only if SDL fell back to it; one named in
  // the environment was wanted.
  return !asked || name != asked;
}

// Redirects the descriptor, not the stdio stream, so that libraries writing to it directly are
// silenced too. It affects the whole process until destruction. The flush first lets text already
// buffered reach its real destination.
LibrariesQuiet::LibrariesQuiet(bool keep) {
  if (keep) return;
  std::fflush(stderr);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  // Duplicating to 3 or above keeps the saved copy off the standard descriptors.
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved_ >= 0) dup2(null, STDERR_FILENO);
  close(null);
}

LibrariesQuiet::~LibrariesQuiet() {
  if (saved_ < 0) return;
  // Flushed before restoring, so text buffered during the quiet spell goes to the null device as
  // well.
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}

void WindowHost::SetIcon() {
  constexpr int kSize = 32;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  constexpr uint32_t kFrames[] = {0xFF5A5A70, 0xFF101018, 0xFF2B1F6E, 0xFF101018, 0xFF4A2FA8,
                                  0xFF101018, 0xFF7A4FE0, 0xFF101018, 0xFFC09AF8, 0xFF101018,
                                  0xFF101018, 0xFF101018, 0xFF101018, 0xFF101018, 0xFFFFF4C0};
  auto* pixels = static_cast<uint32_t*>(icon->pixels);
  // Rows may be padded, so they are stepped by the surface's pitch, in pixels.
  const int pitch = icon->pitch / 4;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const int dy = y - 4;  // the screen is 4:3, rows 4 to 27
      // Distance to the nearest screen edge, with vertical distances stretched to match the width.
      // At x 16, y 16, dy is 12 and the smallest term is 11 * 4 / 3 = 14, the last colour.
      const int ring = std::min({x, kSize - 1 - x, dy * 4 / 3, (23 - dy) * 4 / 3}) / 1;
      pixels[y * pitch + x] =
          dy < 0 || dy > 23 ? 0 : kFrames[std::min<int>(ring, std::size(kFrames) - 1)];
    }
  }
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
}

void WindowHost::OpenSound() {
  if (devices_.open_sound) {
    sound_ = devices_.open_sound();
  } else {
    // Limited to this block so that standard error is back before the messages below are printed.
    const LibrariesQuiet quiet(options_.verbose);
    sound_ = OpenSdlSound();
  }
  if (sound_) return;
  std::fprintf(stderr,
               "vornalisk: no sound device could be opened; the show runs silent, timed by the "
               "clock\n");
  if (options_.verbose && !devices_.open_sound)
    std::fprintf(stderr, "vornalisk: SDL says: %s\n", SDL_GetError());
}

}  // namespace vk
