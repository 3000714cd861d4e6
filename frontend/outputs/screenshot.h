// Where F12's screenshots go and what they are called.
#pragma once

#include <string>

#include "platform/clock.h"

namespace vk {

// The XDG pictures folder: $XDG_PICTURES_DIR, else the XDG_PICTURES_DIR line
// of the user's user-dirs.dirs, else the current folder (also when the one
// named is not there).
std::string PicturesFolder();

// The screenshot's path without ".png": FOLDER/vornalisk-ENTRY-NAME-SECONDSs,
// with "-2", "-3"... added where that name is taken.
std::string ScreenshotBase(const std::string& folder, int entry, Nanos time);

}  // namespace vk
