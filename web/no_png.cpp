// The web build carries no PNG encoder: the page shows its pictures, and a
// person who wants them as files runs the native program.
#include "frontend/png_writer.h"

namespace vk {

bool WritePng(const std::string& path, int /*width*/, int /*height*/,
              const std::vector<uint8_t>& /*rgb*/, std::string& error) {
  error = "cannot write " + path + ": this build has no PNG writer (use the native program)";
  return false;
}

}  // namespace vk
