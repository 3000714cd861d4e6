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

uint32_t* WindowHost::LockPanel(SDL_Texture*& texture, int width, int height, uint32_t fill,
                                int& pitch) {
  if (!texture) {
    texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                width, height);
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  }
  void* pixels = nullptr;
  int bytes = 0;
  if (SDL_LockTexture(texture, nullptr, &pixels, &bytes) != 0) return nullptr;
  uint32_t* out = static_cast<uint32_t*>(pixels);
  pitch = bytes / 4;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out[y * pitch + x] = fill;
  return out;
}

void WindowHost::DrawSongPanel(const KeptPicture& kept, const Area& area) {
  constexpr int kWidth = 320, kHeight = 200;
  constexpr uint32_t kBack = 0xFF101018u, kText = 0xFFF0F0F0u, kDim = 0xFF9090A0u,
                     kBar = 0xFFC09AF8u, kTrack = 0xFF303040u;
  int p = 0;
  uint32_t* out = LockPanel(song_texture_, kWidth, kHeight, kBack, p);
  if (!out) return;
  const bool message = time_->Now() < message_until_;
  message_drawn_ = message;
  char line[96];
  std::snprintf(line, sizeof line, "%.38s", message ? message_.c_str() : song_title_.c_str());
  DrawConsoleText(line, kText, out, p, kWidth, kHeight, 8, 6);
  const double seconds = static_cast<double>(kept.time) / kNanosPerSecond;
  std::snprintf(line, sizeof line, "order %3" PRId64 "  pattern %3" PRId64 "  row %2" PRId64,
                song_order_, song_pattern_, song_row_);
  DrawConsoleText(line, kDim, out, p, kWidth, kHeight, 8, 28);
  std::snprintf(line, sizeof line, "speed %2" PRId64 "          %2d:%04.1f", song_speed_,
                static_cast<int>(seconds / 60), std::fmod(seconds, 60.0));
  DrawConsoleText(line, kDim, out, p, kWidth, kHeight, 8, 46);
  // Each channel's volume, 0 to 64, as a bar, with its sample number.
  constexpr int kBarX = 32, kBarWidth = 256, kTop = 72, kStep = 15, kBarHeight = 9;
  for (int c = 0; c < song_channels_; ++c) {
    const int top = kTop + c * kStep;
    std::snprintf(line, sizeof line, "%d", c + 1);
    DrawConsoleText(line, kDim, out, p, kWidth, kHeight, 12, top - 4);
    const int64_t volume = std::clamp<int64_t>(channel_volume_[c], 0, 64);
    const int filled = static_cast<int>(kBarWidth * volume / 64);
    for (int y = top; y < top + kBarHeight; ++y)
      for (int x = kBarX; x < kBarX + kBarWidth; ++x)
        out[y * p + x] = x - kBarX < filled ? kBar : kTrack;
    if (channel_sample_[c] != 0) {
      std::snprintf(line, sizeof line, "%02" PRId64, channel_sample_[c]);
      DrawConsoleText(line, kDim, out, p, kWidth, kHeight, kBarX + kBarWidth + 6, top - 4);
    }
  }
  SDL_UnlockTexture(song_texture_);
  const SDL_Rect dst{area.x, area.y, area.width, area.height};
  SDL_RenderCopy(renderer_, song_texture_, nullptr, &dst);
}

void WindowHost::DrawOsd(const KeptPicture& kept, const Area& area) {
  if (options_.music_only) return DrawSongPanel(kept, area);
  const bool message = time_->Now() < message_until_;
  message_drawn_ = message;
  if (!osd_ && !message) return;
  constexpr int kWidth = 320, kHeight = 40;
  int p = 0;
  uint32_t* out = LockPanel(osd_texture_, kWidth, kHeight, 0xB0000000u, p);
  if (!out) return;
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
