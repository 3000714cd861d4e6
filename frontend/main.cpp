// vornalisk: the show on an emulated PC, in a window or headless.
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/headless_host.h"
#include "frontend/options.h"
#include "frontend/session.h"
#include "platform/machine.h"
#ifdef VK_HAVE_SDL2
#include "frontend/window_host.h"
#endif

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = vk::ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "vornalisk: %s\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(vk::kUsage, stdout);
    return 0;
  }
  try {
    if (!options->headless) {
#ifdef VK_HAVE_SDL2
      return vk::RunWindow(*options);
#else
      std::fprintf(stderr, "vornalisk: this build has no window host (SDL2 was missing); use --headless\n");
      return 2;
#endif
    }
    vk::HeadlessHost host(*options);
    vk::Session session(*options);
    const int code = session.Run(host);
    host.Finish();
    return code;
  } catch (const vk::HostError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "\nvornalisk: %s\n", e.message.c_str());
    return 2;
  } catch (const vk::NoKeyAvailable&) {
    std::fflush(stdout);
    std::fprintf(stderr,
                 "\nvornalisk: the dialogue is waiting for a key and the input has ended "
                 "(answer it with --type, e.g. --type y)\n");
    return 2;
  }
}
