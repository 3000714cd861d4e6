// Where F12's screenshots and F9's recordings go and what they are called.
#pragma once

#include <string>

#include "platform/clock.h"

namespace vk {

// The XDG pictures folder: $XDG_PICTURES_DIR, else the XDG_PICTURES_DIR line
// of the user's user-dirs.dirs, else the current folder (also when the one
// named is not there).
std::string PicturesFolder();
// The XDG videos folder, found the same way ($XDG_VIDEOS_DIR, ...).
std::string VideosFolder();

// The screenshot's path without its extension (".png", ".mp4"):
// FOLDER/vornalisk-ENTRY-NAME-SECONDSs, with "-2", "-3"... added where that
// name is taken.
std::string ScreenshotBase(const std::string& folder, int entry, Nanos time,
                           const std::string& extension = ".png");

}  // namespace vk
