#include "frontend/cli/part_list.h"

#include <cinttypes>
#include <cstdio>

#include "frontend/hosts/parts.h"
#include "frontend/hosts/session.h"
#include "platform/machine.h"

namespace vk {

namespace {

// Watches the running entry and the part clock at each picture.
class PartClockHost final : public Host {
 public:
  void OnPicture(const Picture& picture) override {
    const Machine& machine = CurrentMachine();
    int64_t entry = -1, row = 0;
    for (const Machine::Watch& w : machine.watches()) {
      if (w.name == "entry") entry = Machine::ReadWatch(w);
      if (w.name == "PartClock") row = Machine::ReadWatch(w);
    }
    if (entry < 1) return;
    if (parts.empty() || parts.back().entry != entry) {
      if (!parts.empty()) parts.back().length = picture.time - parts.back().begins;
      parts.push_back({static_cast<int>(entry), 0, picture.time, 0});
    }
    // The row that ends a part is counted before the next part's first picture.
    parts.back().rows = std::max(parts.back().rows, static_cast<int>(row) + 1);
    last_ = picture.time;
  }
  bool WaitForKey(Machine&) override { return false; }
  void Done() {
    if (!parts.empty()) parts.back().length = last_ - parts.back().begins;
  }
  std::vector<PartTiming> parts;

 private:
  Nanos last_ = 0;
};

}  // namespace

std::vector<PartTiming> MeasureParts(const Options& options) {
  Options quiet = options;
  quiet.start_entry = 0;
  quiet.music_only = false;  // the running order is the show's
  // The dialogue's usual answer (a push_back: GCC 12 warns falsely at = "y" here).
  if (quiet.type_keys.empty()) quiet.type_keys.push_back('y');
  Session session(quiet, /*measured=*/false);  // the module's loudness changes no time
  PartClockHost host;
  try {
    session.Run(host);
  } catch (const NoKeyAvailable&) {
    throw HostError{"the dialogue is waiting for more keys than --type gave"};
  }
  host.Done();
  return host.parts;
}

std::string PartTable(const std::vector<PartTiming>& parts) {
  std::string out = "entry  name       rows  seconds  begins at\n";
  char line[96];
  for (const PartTiming& p : parts) {
    std::snprintf(line, sizeof line, "%5d  %-9s %5d  %7.2f  %9.2f\n", p.entry, NameOfEntry(p.entry),
                  p.rows, static_cast<double>(p.length) / kNanosPerSecond,
                  static_cast<double>(p.begins) / kNanosPerSecond);
    out += line;
  }
  return out;
}

}  // namespace vk
