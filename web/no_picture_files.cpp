// The web build writes no picture files and no video: it carries no PNG
// encoder (libpng), runs on one thread and starts no other program (ffmpeg).
// The page shows its pictures; a person who wants them as files runs the
// native program, which writes the same ones.
#include "frontend/hosts/host_error.h"
#include "frontend/outputs/frame_files.h"
#include "frontend/outputs/video_writer.h"

namespace vk {

namespace {

[[noreturn]] void NoPictureFiles() {
  throw HostError{"this build writes no picture files (--frames); the native program does"};
}

[[noreturn]] void NoVideo() {
  throw HostError{"this build writes no video (--video); the native program does"};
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
void FrameFiles::Discard() {}

VideoFormat VideoFormatFor(const std::string& /*path*/, int /*width*/, int /*height*/,
                           VideoQuality /*quality*/) {
  NoVideo();
}
VideoWriter::VideoWriter(const std::string& /*path*/, bool /*live*/,
                         const VideoFormat& /*format*/) {
  NoVideo();
}
VideoWriter::~VideoWriter() = default;
void VideoWriter::Frame(const Picture& /*picture*/) {
  NoVideo();
}
void VideoWriter::Audio(const int16_t* /*interleaved*/, size_t /*frames*/) {
  NoVideo();
}
void VideoWriter::Finish() {
  NoVideo();
}

}  // namespace vk
