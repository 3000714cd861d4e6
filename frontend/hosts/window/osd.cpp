// The window host: the on-screen display, passing messages and the title.
#include "frontend/hosts/window/window.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "frontend/hosts/parts.h"
#include "frontend/outputs/render.h"

namespace vk {

void WindowHost::Say(const std::string& text) {
  // The display has room for a line of 39 characters: a path's end.
  message_ = text.size() > 39 ? "..." + text.substr(text.size() - 36) : text;
  message_until_ = time_->Now() + kMessageNanos;
  redraw_ = true;
  std::fprintf(stderr, "vornalisk: %s\n", text.c_str());
}

void WindowHost::UpdateTitle() {
  std::string title = kTitle;
  std::string state;
  if (!start_.reached())
    state = "going to " + start_.Describe();
  if (paused_) state = "paused";
  if (capture_ && capture_->recording()) state += state.empty() ? "recording" : ", recording";
  if (!state.empty()) title += " (" + state + ")";
  SDL_SetWindowTitle(window_, title.c_str());
}

void WindowHost::DrawOsd(const KeptPicture& kept, const Area& area) {
  const bool message = time_->Now() < message_until_;
  message_drawn_ = message;
  if (!osd_ && !message) return;
  constexpr int kWidth = 320, kHeight = 40;
  if (!osd_texture_) {
    osd_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
    if (!osd_texture_) return;
    SDL_SetTextureBlendMode(osd_texture_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(osd_texture_, SDL_ScaleModeNearest);
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(osd_texture_, nullptr, &pixels, &pitch) != 0) return;
  uint32_t* out = static_cast<uint32_t*>(pixels);
  const int p = pitch / 4;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) out[y * p + x] = 0xB0000000u;
  constexpr uint32_t kText = 0xFFF0F0F0u, kBar = 0xFFC09AF8u, kTrack = 0xFF404050u;
  const double seconds = static_cast<double>(kept.time) / kNanosPerSecond;
  char line[96];
  if (message) {
    std::snprintf(line, sizeof line, "%s", message_.c_str());
  } else {
    std::snprintf(line, sizeof line, "%d %-9s %02" PRId64 ":%02" PRId64 " %2d:%04.1f", entry_,
                  NameOfEntry(entry_), song_order_, song_row_,
                  static_cast<int>(seconds / 60), std::fmod(seconds, 60.0));
  }
  DrawConsoleText(line, kText, out, p, kWidth, kHeight, 4, 4);
  // The bar: how far through the running order, by rows.
  constexpr int kBarX = 4, kBarTop = 28, kBarBottom = 34, kBarWidth = kWidth - 8;
  const int filled = static_cast<int>(kBarWidth * BarFraction(entry_, static_cast<int>(part_row_)));
  for (int y = kBarTop; y < kBarBottom; ++y)
    for (int x = kBarX; x < kBarX + kBarWidth; ++x)
      out[y * p + x] = x - kBarX < filled ? kBar : kTrack;
  SDL_UnlockTexture(osd_texture_);
  const SDL_Rect dst{area.x, area.y + area.height - area.height * kHeight / 240, area.width,
                     area.height * kHeight / 240};
  // Where a click finds the bar.
  bar_ = {dst.x + dst.w * kBarX / kWidth, dst.y + dst.h * kBarTop / kHeight,
          dst.w * kBarWidth / kWidth, std::max(dst.h * (kBarBottom - kBarTop) / kHeight, 1)};
  SDL_RenderCopy(renderer_, osd_texture_, nullptr, &dst);
}

}  // namespace vk
