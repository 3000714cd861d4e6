// vornalisk: the show on an emulated PC, in a window or headless.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frontend/cli/config.h"
#include "frontend/cli/options.h"
#include "frontend/cli/part_list.h"
#include "frontend/hosts/headless_host.h"
#include "frontend/hosts/session.h"
#include "frontend/module/module_file.h"
#include "frontend/module/module_info.h"
#include "frontend/outputs/capture.h"
#include "frontend/outputs/output_file.h"
#include "platform/gus/gf1.h"
#include "platform/machine.h"
#ifdef VK_HAVE_SDL2
#include "frontend/hosts/window/window_host.h"
#endif

namespace {

// Text the program was asked for (--help, --version): lost text is a failure.
int Print(const char* text) {
  std::fputs(text, stdout);
  try {
    vk::FlushConsole();
  } catch (const vk::HostError& e) {
    std::fprintf(stderr, "vornalisk: %s\n", e.message.c_str());
    return 2;
  }
  return 0;
}

#ifdef VK_WINDOW_PROGRAM
// The window is a program of its own: SDL and the fifty libraries behind it
// cost every start a few milliseconds, and a headless run never uses them.
// This one becomes it, same arguments, same process: window/vornalisk in a
// build's folder, or where the installation put it (libexec/vornalisk).
// Returns only when neither can be started.
int RunWindowProgram(char** argv) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    std::fprintf(stderr, "vornalisk: cannot find this program: %s\n", std::strerror(errno));
    return 2;
  }
  std::string dir(self, static_cast<size_t>(n));
  dir.erase(dir.rfind('/') + 1);
  std::fflush(nullptr);
  std::string tried;
  for (const char* place : {"window/vornalisk", VK_WINDOW_INSTALLED}) {
    const std::string path = dir + place;
    execv(path.c_str(), argv);
    tried += (tried.empty() ? "" : ", ") + path + " (" + std::strerror(errno) + ")";
  }
  std::fprintf(stderr, "vornalisk: the window program cannot be started: %s; use --headless\n",
               tried.c_str());
  return 2;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  vk::HoldStandardStreams();
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = vk::ParseCommandLine(args, error);
  if (!options) {
    std::fprintf(stderr, "vornalisk: %s\n", error.c_str());
    return 2;
  }
  if (options->help) return Print(vk::kUsage);
  if (options->version) return Print(vk::kVersion);
  if (vk::WritesStandardOutput(*options)) vk::ConsoleToStandardError();  // the output has it
#ifndef VK_HAVE_SDL2  // said once, before the window program takes over
  if (const std::string idle = vk::IdleOptionsWarning(*options); !idle.empty())
    std::fprintf(stderr, "vornalisk: %s\n", idle.c_str());
#endif
  try {
    if (options->list_parts) return Print(vk::PartTable(vk::MeasureParts(*options)).c_str());
    if (options->info) {
      std::string warning;
      const std::vector<uint8_t> module =
          options->module_path.empty()
              ? std::vector<uint8_t>{}
              : vk::LoadModuleFile(options->module_path, options->memory_kb, &warning);
      std::string text = vk::ModuleInfo(
          module, options->module_path.empty() ? "the carried song" : options->module_path,
          *options);
      if (!warning.empty()) text += "  warning   " + warning + "\n";
      return Print(text.c_str());
    }
    if (!options->headless) {
#if defined(VK_HAVE_SDL2)
      return vk::RunWindow(*options);
#elif defined(VK_WINDOW_PROGRAM)
      return RunWindowProgram(argv);
#else
      std::fprintf(stderr,
                   "vornalisk: this build has no window host (SDL2 was missing); use --headless\n");
      return 2;
#endif
    }
    std::unique_ptr<vk::HeadlessHost> host;
    std::string failure;
    vk::Session session(*options);
    try {
      try {
        host = std::make_unique<vk::HeadlessHost>(*options);
      } catch (const vk::HostError&) {
        session.DiscardCardTrace();
        throw;
      }
      if (const vk::Gf1Card* card = session.card())
        host->AddDeviceTable({"GusDram", card->dram(), vk::gf1::kDramBytes, "u8",
                              vk::gf1::kDramBytes, "the card's sample memory after the upload"});
      vk::CatchInterrupts();
      int code = 0;
      try {
        code = session.Run(*host);
      } catch (const vk::Interrupted&) {
        std::fflush(stdout);  // what can still be said; the stop is what matters here
        host->ClearProgress();
        std::fprintf(stderr, "%svornalisk: %s\n", host->mid_line() ? "\n" : "",
                     vk::StoppedMessage(*options));
        code = 130;
      }
      host->Finish();
      return code;
    } catch (const vk::NoKeyAvailable&) {
      failure =
          "the dialogue is waiting for a key and the input has ended "
          "(answer it with --type, e.g. --type y)";
    } catch (const vk::HostError& e) {
      failure = e.message;
    }
    std::fflush(stdout);
    if (host) host->ClearProgress();
    if (host && host->mid_line()) std::fputc('\n', stderr);  // below the dialogue's last line
    throw vk::HostError{failure};
  } catch (const vk::HostError& e) {
    std::fprintf(stderr, "vornalisk: %s\n", e.message.c_str());
    return 2;
  }
}
