// The window host: the picture, uploaded once, scaled sharply, presented.
#include "frontend/hosts/window/window.h"
#include "frontend/outputs/render.h"

namespace vk {

// Looks the picture up by its number each time instead of holding a pointer, because the slots in
// kept_ are reused and MoveTo marks them invalid. Null means the picture on the display is no
// longer kept, so callers such as Screenshot and ShownShowTime test for it.
const KeptPicture* WindowHost::Shown() const {
  for (const KeptPicture& k : kept_)
    if (k.valid && k.number == shown_number_) return &k;
  return nullptr;
}

void WindowHost::ShowHeard(Nanos heard) {
  const KeptPicture* best = NewestHeard(kept_, heard);
  if (!best) return;
  // A picture that is already on the display goes to Draw again only when redraw_ asks for it, for
  // instance after a message or a resize.
  const bool fresh = !has_shown_ || best->number != shown_number_;
  if (!fresh && !redraw_) return;
  Draw(*best);
}

void WindowHost::Draw(const KeptPicture& kept) {
  // From here the display speaks of this picture (its time, the part).
  const bool fresh = !has_shown_ || kept.number != shown_number_;
  shown_number_ = kept.number;
  has_shown_ = true;
  const Picture picture = kept.View();
  // Text mode has a texture of its own, so a change of mode neither resizes nor remakes the other
  // one.
  const int which = picture.mode == VideoMode::kText80x25 ? 1 : 0;
  const int w = PictureWidth(picture), h = PictureHeight(picture);
  SDL_Texture*& source = sources_[which];
  if (!source) {
    source =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!source) throw HostError{SdlError("cannot make a texture")};
    // A new texture holds nothing yet, so the record of its contents must not match the picture
    // below, or the upload would be skipped.
    uploaded_[which].valid = false;
  }
  // Compared with what this mode's texture holds, not with the last picture shown: returning to an
  // unchanged picture in the other mode needs no upload.
  const bool changed = !uploaded_[which].valid || !DrawnAlike(uploaded_[which].View(), picture);
  if (changed) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(source, nullptr, &pixels, &pitch) == 0) {
      uint32_t* out = static_cast<uint32_t*>(pixels);
      // SDL gives the pitch in bytes and the renderers count pixels of four bytes, so a pitch of
      // 1280 becomes 320.
      RenderArgb(picture, out, pitch / 4);
      DrawTextCursor(picture, out, pitch / 4);
      SDL_UnlockTexture(source);
      // Recorded only after a successful lock, so that the record never claims pixels the texture
      // did not get.
      uploaded_[which] = kept;
    }
    // The enlarged copy was made from the old pixels; Scaled must make it again.
    if (sharp_from_ == which) sharp_from_ = -1;
  }
  const bool message = time_->Now() < message_until_;
  // Overlays are drawn onto the window and not into the texture, so while one is up the whole
  // frame is put together again even for an unchanged picture.
  if (changed || which != presented_ || redraw_ || osd_ || message || help_ || paused_ ||
      options_.music_only) {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const Area area = FitArea(ow, oh, options_.aspect);
    const SDL_Rect dst{area.x, area.y, area.width, area.height};
    // Scaled may turn the renderer to its own target texture, so it runs before the window is set
    // as the target and anything is drawn there.
    SDL_Texture* scaled = Scaled(which, w, h, area);
    SDL_SetRenderTarget(renderer_, nullptr);
    if (area.width < ow || area.height < oh) {  // bars beside the picture
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
    }
    SDL_RenderCopy(renderer_, scaled, nullptr, &dst);
    DrawOsd(area);
    SDL_RenderPresent(renderer_);
    presented_ = which;
  }
  drawn_at_ = time_->Now();
  // A redraw of the same picture is not counted or reported, and neither is one drawn before
  // Start.
  if (started_ && fresh) {
    ++pictures_shown_;
    if (devices_.shown) devices_.shown(picture, time_->Now());
  }
  redraw_ = false;
}

SDL_Texture* WindowHost::Scaled(int which, int w, int h, const Area& area) {
  SDL_Texture* source = sources_[which];
  const bool sharp = options_.filter == Filter::kSharp;
  // An area of 960 x 600 is exactly three times 320 x 200, so nearest neighbour alone gives even
  // pixels; at 960 x 720 the height leaves a remainder of 120 and the two passes are needed.
  const bool whole = area.width % w == 0 && area.height % h == 0;
  if (!sharp || whole || !SDL_RenderTargetSupported(renderer_)) {
    SDL_SetTextureScaleMode(
        source, options_.filter == Filter::kLinear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    return source;
  }
  int tw = 0, th = 0;
  SharpSize(w, h, area, tw, th);
  int have_w = 0, have_h = 0;
  if (sharp_) SDL_QueryTexture(sharp_, nullptr, nullptr, &have_w, &have_h);
  if (!sharp_ || have_w != tw || have_h != th) {
    if (sharp_) SDL_DestroyTexture(sharp_);
    sharp_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, tw, th);
    if (!sharp_) throw HostError{SdlError("cannot make a texture")};
    SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
    sharp_from_ = -1;
  }
  // First pass, nearest neighbour into sharp_; the caller's copy to the window is the second,
  // linear one. It is skipped while sharp_ still matches this source.
  if (sharp_from_ != which) {
    SDL_SetTextureScaleMode(source, SDL_ScaleModeNearest);
    SDL_SetRenderTarget(renderer_, sharp_);
    SDL_RenderCopy(renderer_, source, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    sharp_from_ = which;
  }
  return sharp_;
}

// Without `all` only the contents of target textures are gone, so marking sharp_ stale is enough.
// With `all` the textures themselves are useless: they are destroyed and set to null, which makes
// each user create its own again, and the upload records are dropped so that Draw fills the
// sources anew.
void WindowHost::TexturesLost(bool all) {
  sharp_from_ = -1;
  if (all) {
    for (SDL_Texture** t :
         {&sources_[0], &sources_[1], &sharp_, &osd_texture_, &help_texture_, &song_texture_}) {
      if (*t) SDL_DestroyTexture(*t);
      *t = nullptr;
    }
    uploaded_[0].valid = uploaded_[1].valid = false;
  }
  redraw_ = true;
}

}  // namespace vk
