#pragma once

#include <string>

namespace vk {

// A failure of the host itself (an output it cannot write): one line, non-zero exit.
struct HostError {
  std::string message;
};

}  // namespace vk
