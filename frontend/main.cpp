// vornalisk: the show on an emulated PC, in a window or headless.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "frontend/headless_host.h"
#include "frontend/options.h"
#include "frontend/session.h"
#include "platform/machine.h"
#ifdef VK_HAVE_SDL2
#include "frontend/window_host.h"
#endif

// Exit codes: 0 after help, 2 for bad options or a HostError, otherwise what the run returns.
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
      std::fprintf(stderr,
                   "vornalisk: this build has no window host (SDL2 was missing); use --headless\n");
      return 2;
#endif
    }
    // Declared outside the inner try so that the code after the handlers can still ask it about
    // the dialogue's last line; it stays null if its constructor threw.
    std::unique_ptr<vk::HeadlessHost> host;
    std::string failure;
    try {
      host = std::make_unique<vk::HeadlessHost>(*options);
      vk::Session session(*options);
      const int code = session.Run(*host);
      host->Finish();
      return code;
    } catch (const vk::NoKeyAvailable&) {
      failure =
          "the dialogue is waiting for a key and the input has ended "
          "(answer it with --type, e.g. --type y)";
    } catch (const vk::HostError& e) {
      failure = e.message;
    }
    // Standard output goes first, so that on a shared terminal the message lands after the
    // dialogue's text.
    std::fflush(stdout);
    if (host && host->mid_line()) std::fputc('\n', stderr);  // below the dialogue's last line
    // Thrown past the inner handlers to the outer one, which prints it and returns 2, as for
    // errors from the window's run.
    throw vk::HostError{failure};
  } catch (const vk::HostError& e) {
    std::fprintf(stderr, "vornalisk: %s\n", e.message.c_str());
    return 2;
  }
}
