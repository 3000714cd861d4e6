#include "frontend/outputs/png_file.h"

#include "frontend/outputs/output_file.h"

namespace vk {

// Under a temporary name beside it, renamed when complete: a picture is
// there whole or not at all.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string& error) {
  try {
    OutputFile file(path, OutputFile::Kind::kWhole);
    file.Append(bytes.data(), bytes.size());
    file.Commit();
  } catch (const HostError& e) {
    error = e.message;
    return false;
  }
  return true;
}

bool WriteIndexedPng(const std::string& path, const IndexedImage& image, std::string& error) {
  std::vector<uint8_t> png;
  if (!EncodeIndexedPng(image, png)) {
    error = "cannot encode " + path;
    return false;
  }
  return WriteFileBytes(path, png, error);
}

}  // namespace vk
