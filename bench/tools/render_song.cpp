// The card and the show's replay rendering a module to a WAV with nothing
// else running: the like-for-like partner of a tracker player's render.
//   render_song MODULE SECONDS OUT.wav
// Prints the wall-clock seconds the render took (reading the module and
// writing the file included).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "frontend/outputs/output_file.h"
#include "frontend/outputs/wav_writer.h"
#include "music/clocks.h"
#include "music/gus.h"
#include "music/replay.h"
#include "music/timer.h"
#include "platform/gus/gf1.h"
#include "platform/machine.h"

namespace {

class WavHost final : public vk::Host {
 public:
  explicit WavHost(vk::OutputFile& file) : file_(file) {}
  void OnAudio(const int16_t* samples, size_t frames, uint32_t) override {
    vk::WriteWavSamples(file_, samples, frames);
  }
  bool WaitForKey(vk::Machine&) override { return false; }

 private:
  vk::OutputFile& file_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: render_song MODULE SECONDS OUT.wav\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> module((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
  if (module.empty()) {
    std::fprintf(stderr, "render_song: cannot read %s\n", argv[1]);
    return 2;
  }
  try {
    vk::OutputFile wav(argv[3], vk::OutputFile::Kind::kStream);
    vk::WriteWavHeader(wav, vk::kWavRateHz);
    vk::Machine machine;
    vk::Gf1Card card(machine, 0x220);
    machine.AttachAudio(&card);
    WavHost host(wav);
    machine.set_host(&host);
    vk::BindMachine(&machine);
    // As the program sets up a module given to it, with the show's replay.
    show::replay.ModuleSamples = show::kSamplesPlain;
    show::replay.ReplayRules = show::kRulesShow;
    show::gus.GusBase = 0x220;
    show::GusInit();
    show::ResetReplay();
    show::LoadModule(module);
    show::InstallTimer();
    machine.Advance(static_cast<vk::Nanos>(std::atof(argv[2]) * vk::kNanosPerSecond));
    machine.FlushAudio();
    vk::CompleteWav(wav, vk::kWavRateHz);
    vk::BindMachine(nullptr);
  } catch (const vk::HostError& e) {
    std::fprintf(stderr, "render_song: %s\n", e.message.c_str());
    return 1;
  }
  std::printf("%.4f\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return 0;
}
