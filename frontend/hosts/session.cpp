#include "frontend/hosts/session.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "frontend/module/module_file.h"
#include "frontend/module/module_gain.h"
#include "frontend/module/module_pass.h"
#include "startup/program_entry.h"

namespace vk {

MachineConfig ConfigFor(const Options& options) {
  MachineConfig config;
  config.memory_kb = options.memory_kb;
  config.frame_copy_ns = options.frame_copy_us * 1000;
  std::optional<std::string> host_ultrasnd;
  if (const char* v = std::getenv("ULTRASND")) host_ultrasnd = v;
  config.environment = BuildEnvironment(host_ultrasnd, options.gus_port);
  return config;
}

void Session::SayMeasured(const ModuleLoudness& m) const {
  std::fprintf(
      stderr, "vornalisk: the module measures %.1f LUFS, peak %.1f dBFS: %+.1f dB after the card\n",
      m.lufs, 20 * std::log10(std::max(m.peak, 1) / 32768.0), gain_db_);
}

Session::Session(const Options& options, bool measured, std::optional<double> gain_db)
    : options_(options), machine_(std::make_unique<Machine>(ConfigFor(options))) {
  if (!options_.module_path.empty()) {
    std::string warning;
    module_ = LoadModuleFile(options_.module_path, options_.memory_kb, &warning);
    // Said once: a session made again with the gain already known is quiet.
    if (!warning.empty() && measured && !gain_db)
      std::fprintf(stderr, "vornalisk: %s: %s\n", options_.module_path.c_str(), warning.c_str());
    // Headless, --music-only levels its own sound as it goes (GainHost):
    // the same gain as the measure's pass, without playing the song twice.
    levelled_ = options_.music_only && options_.headless && measured && !gain_db;
    if (gain_db) {
      gain_db_ = *gain_db;
    } else if (levelled_) {
      // Measured in Run.
    } else if (measured) {
      if (const std::optional<ModuleLoudness> m = MeasureModule(module_, options_)) {
        gain_db_ = GainDbFor(*m);
        if (options_.verbose) SayMeasured(*m);
      }
    }
  }
  for (const KeyEvent& e : options_.input) machine_->ScheduleKey(e);
  if (options_.gus_port) {
    card_ = std::make_unique<Gf1Card>(*machine_, *options_.gus_port);
    machine_->AttachAudio(card_.get());
    if (!options_.gus_trace_path.empty()) TraceCard(options_.gus_trace_path);
  }
}

Session::~Session() {
  BindMachine(nullptr);
}

// One line per access to the card: the time in seconds, in8/out8/in16/out16,
// port and value (hexadecimal, ending in h), below a header.
void Session::TraceCard(const std::string& path) {
  gus_trace_ = OutputFile(path, OutputFile::Kind::kStream);
  gus_trace_.Append("time_s\taccess\tport\tvalue\n");
  gus_trace_.EndHeader();
  for (uint16_t offset : gf1::kRangeOffsets) {
    machine_->ObservePorts(
        static_cast<uint16_t>(card_->base() + offset), gf1::kRangePorts,
        [f = &gus_trace_](Nanos t, uint16_t port, bool write, int bits, uint16_t value) {
          f->Printf("%" PRId64 ".%09" PRId64 "\t%s%d\t%03Xh\t%0*Xh\n", t / kNanosPerSecond,
                    t % kNanosPerSecond, write ? "out" : "in", bits, port, bits / 4, value);
          f->EndUnit();
        });
  }
}

void Session::DiscardCardTrace() {
  gus_trace_.Discard();
}

void Session::SaveRunsInto(Checkpoints* store) {
  if (!store) {
    machine_->set_entry_hook(nullptr);
    return;
  }
  machine_->set_entry_hook(
      [this, store](uint16_t entry) { store->Save(entry, *machine_, card_.get()); });
}

int Session::Run(Host& host, const Checkpoint* from) {
  // A user's module is heard through the gain; the carried song as the card gives it.
  // It lives as long as the session: a host may flush the card after the run.
  if (levelled_) {
    gained_.emplace(host);
  } else if (gain_db_ != 0) {
    gained_.emplace(host, gain_db_);
  }
  Host* target = gained_ ? static_cast<Host*>(&*gained_) : &host;
  // The song alone is heard from its start, as the measure's pass hears it.
  if (options_.music_only) target = &song_start_.emplace(*target, *machine_);
  machine_->set_host(target);
  BindMachine(machine_.get());
  if (!from) machine_->TypeKeys(options_.type_keys);  // a saved run holds its own
  int code = 0;
  try {
    if (from) {
      show::RestoreRunState(*from->records);
      machine_->Restore(*from->machine);
      if (card_ && from->card) card_->Restore(*from->card);
      target->OnStartupComplete();         // it was, before the saved entry began
      const uint16_t entry = from->entry;  // the run may save more, moving `from`
      show::ResumeProgram(entry);
    }
    if (options_.music_only)
      show::PlayModuleAlone({.module = module_,
                             .protracker_rules = !module_.empty() && !options_.show_replay,
                             .stereo_percent = static_cast<uint8_t>(options_.stereo_percent),
                             .passes = static_cast<uint16_t>(options_.loops)});
    show::ProgramEntry({.module = module_,
                        .plain_samples = !module_.empty(),
                        .protracker_rules = !module_.empty() && !options_.show_replay,
                        .stereo_percent = static_cast<uint8_t>(options_.stereo_percent)});
  } catch (const ProgramExit& exit) {
    code = exit.code;
  } catch (...) {
    if (levelled_) gained_->Finish();  // what was held back is written too
    throw;
  }
  if (levelled_) {
    gained_->Finish();
    gain_db_ = gained_->gain_db();
    if (options_.verbose && gained_->measured()) SayMeasured(*gained_->measured());
  }
  gus_trace_.Commit();
  return code;
}

}  // namespace vk
