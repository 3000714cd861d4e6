// The web build writes no picture files: it carries no PNG encoder (libpng)
// and runs on one thread. The page shows its pictures; a person who wants
// them as files runs the native program, which writes the same ones.
#include "frontend/frame_files.h"
#include "frontend/host_error.h"

namespace vk {

namespace {

[[noreturn]] void NoPictureFiles() {
  throw HostError{"this build writes no picture files (--frames); the native program does"};
}

}  // namespace

FrameFiles::FrameFiles(std::string /*dir*/, bool /*enlarge_4x3*/, int /*workers*/) {
  NoPictureFiles();
}
FrameFiles::~FrameFiles() = default;
void FrameFiles::Add(const Picture& /*picture*/) {
  NoPictureFiles();
}
void FrameFiles::Finish() {
  NoPictureFiles();
}

}  // namespace vk
