// The window host: the on-screen display, passing messages and the title.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "frontend/hosts/osd_text.h"
#include "frontend/hosts/parts.h"
#include "frontend/hosts/window/window.h"
#include "frontend/outputs/render.h"

namespace vk {

// Standard error gets the whole text, the display only the trimmed line. A new message replaces
// the one before and starts its time afresh.
void WindowHost::Say(const std::string& text, const std::string& shown) {
  // The display has room for a line of 39 characters: a path's end.
  const std::string& line = shown.empty() ? text : shown;
  // A line of 50 characters keeps its last 36 behind three dots, 39 in all; the end of a path
  // tells more than its beginning.
  message_ = line.size() > 39 ? "..." + line.substr(line.size() - 36) : line;
  message_until_ = time_->Now() + kMessageNanos;
  redraw_ = true;
  std::fprintf(stderr, "vornalisk: %s\n", text.c_str());
}

// Being paused takes the place of a move in progress, while recording is added to either, as in
// "Vornalisk (paused, recording)".
void WindowHost::UpdateTitle() {
  std::string title = kTitle;
  std::string state;
  if (!start_.reached()) state = "going to " + start_.Describe();
  if (paused_) state = "paused";
  if ((capture_ && capture_->recording()) || recording_)
    state += state.empty() ? "recording" : ", recording";
  if (!state.empty()) title += " (" + state + ")";
  SDL_SetWindowTitle(window_, title.c_str());
}

// Drawn at 320 x 200 into a texture and stretched over the picture's area. If the texture cannot
// be had, the panel is left out this time.
void WindowHost::DrawSongPanel(const Area& area) {
  constexpr int kWidth = 320, kHeight = 200;
  constexpr uint32_t kBack = 0xFF101018u, kText = 0xFFF0F0F0u, kDim = 0xFF9090A0u,
                     kBar = 0xFFC09AF8u, kTrack = 0xFF303040u;
  int p = 0;
  uint32_t* out = LockOverlay(song_texture_, kWidth, kHeight, kBack, p);
  if (!out) return;
  const bool message = time_->Now() < message_until_;
  char line[96];
  // A message borrows the title's line, because DrawOsd draws no message strip of its own with
  // music_only.
  std::snprintf(line, sizeof line, "%.38s", message ? message_.c_str() : song_title_.c_str());
  DrawConsoleText(line, kText, out, p, kWidth, kHeight, 8, 6);
  const double seconds = static_cast<double>(ShownShowTime()) / kNanosPerSecond;
  std::snprintf(line, sizeof line, "order %3" PRId64 "/%-3d pattern %3" PRId64 "  row %2" PRId64,
                song_order_, song_orders_, song_pattern_, song_row_);
  DrawConsoleText(line, kDim, out, p, kWidth, kHeight, 8, 28);
  // Minutes and seconds to a tenth: 75.5 s reads 1:15.5.
  std::snprintf(line, sizeof line, "speed %2" PRId64 "          %2d:%04.1f", song_speed_,
                static_cast<int>(seconds / 60), std::fmod(seconds, 60.0));
  DrawConsoleText(line, kDim, out, p, kWidth, kHeight, 8, 46);
  // Each channel's volume, 0 to 64, as a bar, with its sample number.
  constexpr int kBarX = 32, kBarWidth = 256, kTop = 72, kStep = 15, kBarHeight = 9;
  // The channel arrays hold eight; the eighth bar fills rows 177 to 185, still inside the 200.
  for (int c = 0; c < song_channels_; ++c) {
    const int top = kTop + c * kStep;
    std::snprintf(line, sizeof line, "%d", c + 1);
    DrawConsoleText(line, kDim, out, p, kWidth, kHeight, 12, top - 4);
    // Held to 0 to 64 so that the filled part stays within the track: a volume of 32 fills 128 of
    // its 256 pixels.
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

// Called by Draw between the picture's copy and the present, so what comes later here lies on top:
// the song panel, the pause mark, then either the key help or the display's own lines.
void WindowHost::DrawOsd(const Area& area) {
  if (options_.music_only) DrawSongPanel(area);
  const bool message = time_->Now() < message_until_;
  // UntilDue reads this to ask for one more redraw when the message runs out; without it a still
  // picture would keep the old message.
  message_drawn_ = message;
  if (paused_) DrawPauseMark(area);
  if (help_) {  // over everything else, the display's lines too
    DrawKeyHelp(area);
    // The bar is not drawn under the help, so no click may find it.
    bar_ = {};
    return;
  }
  if (options_.music_only || (!osd_ && !message)) return;
  // A message alone takes the first line's strip; the display is two lines and the bar.
  constexpr int kWidth = 320, kFull = 56, kStrip = 24;
  // The texture always has the full 56 rows; a message alone copies just the top 24, so one
  // texture serves both.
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
    DrawConsoleText(OsdTimeLine(ShownShowTime(), show_length_, paused_, recording), kText, out, p,
                    kWidth, kFull, 4, 22);
    // The bar: how far through the running order, by rows.
    const int filled =
        static_cast<int>(kBarWidth * BarFraction(entry_, static_cast<int>(part_row_)));
    for (int y = kBarTop; y < kBarBottom; ++y)
      for (int x = kBarX; x < kBarX + kBarWidth; ++x)
        out[y * p + x] = x - kBarX < filled ? kBar : kTrack;
  }
  SDL_UnlockTexture(osd_texture_);
  const SDL_Rect src{0, 0, kWidth, height};
  // Overlay rows count as 240ths of the area's height, whatever the picture's own size. With an
  // area 960 high the display takes 224 pixels and a message strip 96, both ending at the area's
  // lower edge.
  const SDL_Rect dst{area.x, area.y + area.height - area.height * height / 240, area.width,
                     area.height * height / 240};
  // Where a click finds the bar.
  bar_ = osd_ ? SDL_Rect{dst.x + dst.w * kBarX / kWidth, dst.y + dst.h * kBarTop / height,
                         dst.w * kBarWidth / kWidth,
                         std::max(dst.h * (kBarBottom - kBarTop) / height, 1)}
              : SDL_Rect{};
  SDL_RenderCopy(renderer_, osd_texture_, &src, &dst);
}

// A result that is not null means the texture is locked, and the caller must unlock it before
// copying it. On null nothing is locked and there is nothing to undo.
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
  // Locked pixels do not bring back the old contents, so the whole overlay is filled every time;
  // row by row, as the pitch may be wider than the picture.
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
  // The draw blend mode belongs to the renderer and would otherwise stay on for later fills.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
}

void WindowHost::DrawKeyHelp(const Area& area) {
  constexpr int kWidth = 320, kHeight = 240, kTop = 8;
  // TexturesLost sets the pointer to null when the device is reset, so the text is then written
  // again.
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
