// The window host: the on-screen display, passing messages and the title.
#include "frontend/hosts/window/window.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "frontend/hosts/osd_text.h"
#include "frontend/hosts/parts.h"
#include "frontend/outputs/render.h"

namespace vk {

void WindowHost::Say(const std::string& text, const std::string& shown) {
  // The display has room for a line of 39 characters: a path's end.
  const std::string& line = shown.empty() ? text : shown;
  message_ = line.size() > 39 ? "..." + line.substr(line.size() - 36) : line;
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
  if ((capture_ && capture_->recording()) || recording_)
    state += state.empty() ? "recording" : ", recording";
  if (!state.empty()) title += " (" + state + ")";
  SDL_SetWindowTitle(window_, title.c_str());
}

void WindowHost::DrawOsd(const Area& area) {
  const bool message = time_->Now() < message_until_;
  message_drawn_ = message;
  if (paused_) DrawPauseMark(area);
  if (help_) {  // over everything else, the display's lines too
    DrawKeyHelp(area);
    bar_ = {};
    return;
  }
  if (!osd_ && !message) return;
  // A message alone takes the first line's strip; the display is two lines and the bar.
  constexpr int kWidth = 320, kFull = 56, kStrip = 24;
  const int height = osd_ ? kFull : kStrip;
  int p = 0;
  uint32_t* out = LockOverlay(osd_texture_, kWidth, kFull, 0xB0000000u, p);
  if (!out) return;
  constexpr uint32_t kText = 0xFFF0F0F0u, kBar = 0xFFC09AF8u, kTrack = 0xFF404050u;
  const std::string first = message ? message_ : OsdPartLine(entry_, song_order_, song_row_);
  DrawConsoleText(first, kText, out, p, kWidth, kFull, 4, 4);
  constexpr int kBarX = 4, kBarTop = 44, kBarBottom = 50, kBarWidth = kWidth - 8;
  if (osd_) {
    const bool recording = (capture_ && capture_->recording()) || recording_;
    DrawConsoleText(OsdTimeLine(ShownShowTime(), show_length_, paused_, recording), kText, out,
                    p, kWidth, kFull, 4, 22);
    // The bar: how far through the running order, by rows.
    const int filled =
        static_cast<int>(kBarWidth * BarFraction(entry_, static_cast<int>(part_row_)));
    for (int y = kBarTop; y < kBarBottom; ++y)
      for (int x = kBarX; x < kBarX + kBarWidth; ++x)
        out[y * p + x] = x - kBarX < filled ? kBar : kTrack;
  }
  SDL_UnlockTexture(osd_texture_);
  const SDL_Rect src{0, 0, kWidth, height};
  const SDL_Rect dst{area.x, area.y + area.height - area.height * height / 240, area.width,
                     area.height * height / 240};
  // Where a click finds the bar.
  bar_ = osd_ ? SDL_Rect{dst.x + dst.w * kBarX / kWidth, dst.y + dst.h * kBarTop / height,
                         dst.w * kBarWidth / kWidth,
                         std::max(dst.h * (kBarBottom - kBarTop) / height, 1)}
              : SDL_Rect{};
  SDL_RenderCopy(renderer_, osd_texture_, &src, &dst);
}

uint32_t* WindowHost::LockOverlay(SDL_Texture*& texture, int width, int height, uint32_t fill,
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
  for (int y = 0; y < height; ++y) std::fill_n(out + y * pitch, width, fill);
  return out;
}

void WindowHost::DrawPauseMark(const Area& area) {
  // Two bars at the picture's top right, as players mark a pause.
  const int unit = std::max(area.height / 60, 2);
  const int x = area.x + area.width - 7 * unit, y = area.y + 3 * unit;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0xB0);
  const SDL_Rect back{x - unit, y - unit, 6 * unit, 7 * unit};
  SDL_RenderFillRect(renderer_, &back);
  SDL_SetRenderDrawColor(renderer_, 0xF0, 0xF0, 0xF0, 0xFF);
  const SDL_Rect bars[] = {{x + unit / 2, y, unit * 3 / 2, 5 * unit},
                           {x + 5 * unit / 2, y, unit * 3 / 2, 5 * unit}};
  SDL_RenderFillRects(renderer_, bars, 2);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
}

void WindowHost::DrawKeyHelp(const Area& area) {
  constexpr int kWidth = 320, kHeight = 240, kTop = 8;
  if (!help_texture_) {  // the same every time: written once
    int p = 0;
    uint32_t* out = LockOverlay(help_texture_, kWidth, kHeight, 0xD0000000u, p);
    if (!out) return;
    int y = kTop;
    for (const KeyHelp& key : kWindowKeys) {
      DrawConsoleText(KeyHelpLine(key), 0xFFF0F0F0u, out, p, kWidth, kHeight, 4, y);
      y += 16;
    }
    SDL_UnlockTexture(help_texture_);
  }
  const SDL_Rect dst{area.x, area.y, area.width, area.height};
  SDL_RenderCopy(renderer_, help_texture_, nullptr, &dst);
}

}  // namespace vk
