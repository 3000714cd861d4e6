// The window host: F12's screenshots and F9's recordings.
#include "frontend/outputs/screenshot.h"

#include <filesystem>

#include "frontend/hosts/window/window.h"
#include "frontend/outputs/png_file.h"
#include "frontend/outputs/render.h"

namespace vk {

// Works from the kept picture and not from the window's pixels, so the overlays, the bars and the
// window's scaling are not in the files.
void WindowHost::Screenshot() {
  const KeptPicture* shown = Shown();
  if (!shown) return;
  const Picture picture = shown->View();
  IndexedImage exact, wide;
  RenderIndexed(picture, exact);
  Upscale4x3(exact, wide);
  const std::string base = ScreenshotBase(PicturesFolder(), entry_, picture.time);
  std::string error;
  // The 4:3 file is written first; if that fails the exact one is not tried, and `error` holds the
  // failure that is shown. For a 320 x 200 picture the second name ends in "-320x200.png".
  if (!WriteIndexedPng(base + ".png", wide, error) ||
      !WriteIndexedPng(
          base + "-" + std::to_string(exact.width) + "x" + std::to_string(exact.height) + ".png",
          exact, error)) {
    Say(error);
    return;
  }
  Say("screenshot saved as " + base + ".png");
}

// One key for both ends: a running recording is stopped, otherwise one begins in a Capture of its
// own, apart from capture_.
void WindowHost::ToggleRecording(const Machine& machine) {
  if (recording_) {
    StopRecording(machine);
    return;
  }
  if (!Shown()) return;  // nothing shown yet to record from
  Options record;        // the recording alone: no other file
  record.video_path = ScreenshotBase(VideosFolder(), entry_, ShownShowTime(), ".mp4") + ".mp4";
  record.video_width = options_.video_width;
  record.video_height = options_.video_height;
  record.video_quality = options_.video_quality;
  // Begun mid-show: its first frame is the next picture, the sound from it on.
  record.start_entry = 1;
  try {
    // If the constructor throws, recording_ stays null, so the next press simply tries again.
    recording_ = std::make_unique<Capture>(record, /*live=*/true);
  } catch (const HostError& e) {
    Say(e.message);
    return;
  }
  recording_path_ = record.video_path;
  const std::string name = std::filesystem::path(recording_path_).filename().string();
  Say("recording into " + recording_path_, "rec " + name);
  UpdateTitle();
}

void WindowHost::StopRecording(const Machine& machine) {
  if (!recording_) return;
  // Taken out of recording_ before Finish, which may throw: either way the title no longer says
  // recording, moves in time are not held up by it, and a second call returns at once.
  std::unique_ptr<Capture> done = std::move(recording_);
  UpdateTitle();
  try {
    done->Finish(machine);
  } catch (const HostError& e) {
    Say(e.message);
    return;
  }
  Say("recording saved as " + recording_path_,
      "saved " + std::filesystem::path(recording_path_).filename().string());
}

}  // namespace vk
