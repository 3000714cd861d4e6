// The window host: F12's screenshots.
#include "frontend/hosts/window/window.h"


#include "frontend/outputs/png_file.h"
#include "frontend/outputs/render.h"
#include "frontend/outputs/screenshot.h"

namespace vk {

void WindowHost::Screenshot() {
  const KeptPicture* shown = Shown();
  if (!shown) return;
  const Picture picture = shown->View();
  IndexedImage exact, wide;
  RenderIndexed(picture, exact);
  Upscale4x3(exact, wide);
  const std::string base = ScreenshotBase(PicturesFolder(), entry_, picture.time);
  std::string error;
  if (!WriteIndexedPng(base + ".png", wide, error) ||
      !WriteIndexedPng(base + "-" + std::to_string(exact.width) + "x" +
                           std::to_string(exact.height) + ".png",
                       exact, error)) {
    Say(error);
    return;
  }
  Say("screenshot saved as " + base + ".png");
}

}  // namespace vk
