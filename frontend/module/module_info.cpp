/*
 * Builds the text report on a module. The header facts are read from its bytes through modlayout,
 * while the length is found by playing the song mute until it comes round, stops or reaches a tick
 * limit. An empty span stands for the carried song: each public function swaps it in for its own
 * reading, but PlaySongAlone gets the span as it came.
 */
#include "frontend/module/module_info.h"

#include <cmath>
#include <cstdio>

#include "frontend/cli/options.h"
#include "frontend/module/module_pass.h"
#include "music/module_layout.h"
#include "startup/published.h"

namespace vk {

namespace {

// A module's text as it can be printed: its bytes up to the first zero,
// anything but printable ASCII shown as a dot, trailing spaces dropped.
std::string Printable(std::span<const uint8_t> m, uint32_t at, uint32_t bytes) {
  std::string text;
  for (uint32_t i = 0; i < bytes; ++i) {
    const uint8_t c = modlayout::ByteAt(m, at + i);
    if (c == 0) break;
    text.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.');
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Format(const char* format, auto... values) {
  // Longer text is cut at 159 characters. The values pass through C varargs, so strings must come
  // as char pointers and types must match the format.
  char line[160];
  std::snprintf(line, sizeof line, format, values...);
  return line;
}

// Finetune as ProTracker shows it: 0..7, then -8..-1.
int SignedFinetune(uint8_t stored) {
  // The low nibble is a signed 4-bit number: 7 stays 7, 8 becomes -8 and 15 becomes -1.
  const int f = stored & 15;
  return f >= 8 ? f - 16 : f;
}

// Hears nothing: the pass runs mute, for its length.
class DeafHost final : public Host {
 public:
  bool WaitForKey(Machine&) override { return false; }
};

// The longest song --info plays through to find its end (timer ticks).
constexpr uint32_t kLongestInfoTicks = 3'600'000;

}  // namespace

std::string ModuleTitle(std::span<const uint8_t> module) {
  return Printable(module.empty() ? show::CarriedSong() : module, 0, modlayout::kTitleBytes);
}

int ModuleOrders(std::span<const uint8_t> module) {
  const std::span<const uint8_t> m = module.empty() ? show::CarriedSong() : module;
  return modlayout::SongLength(m, modlayout::ReadForm(m));
}

std::string ModuleInfo(std::span<const uint8_t> module, const std::string& name,
                       const Options& options) {
  const std::span<const uint8_t> m = module.empty() ? show::CarriedSong() : module;
  const modlayout::Form form = modlayout::ReadForm(m);
  std::string out = name + "\n";
  out += "  title     " + ModuleTitle(module) + "\n";
  if (const modlayout::Tag* tag = modlayout::FindTag(m)) {
    out += Format("  tag       %s%s%s%s, %d channels\n", tag->text, *tag->maker ? " (" : "",
                  tag->maker, *tag->maker ? ")" : "", tag->channels);
  } else {
    out += "  tag       none (the 15-sample form), 4 channels\n";
  }
  const int orders = modlayout::SongLength(m, form);
  // A restart byte of 120 or more is shown as 0. Patterns count from 0, so a highest pattern of 11
  // means 12 stored.
  out += Format("  orders    %d entries, restart at %d; %d patterns stored\n", orders,
                modlayout::RestartByte(m, form) < 120 ? modlayout::RestartByte(m, form) : 0,
                modlayout::HighestPattern(m, form) + 1);

  DeafHost deaf;
  const SongPass pass = PlaySongAlone(module, options, deaf, PassSound::kMute, kLongestInfoTicks);
  // Rounding once, before the split, keeps the fields consistent: 119.96 s becomes 1200 tenths and
  // prints 2:00.0, not 1:60.0.
  const int tenths = static_cast<int>(std::lround(pass.seconds * 10));
  out += Format("  length    %d:%02d.%d (%.1f s)%s\n", tenths / 600, tenths / 10 % 60, tenths % 10,
                pass.seconds,
                pass.came_round ? ", to where the song comes round or stops"
                                : ": it never comes round, stopped after an hour");

  // Gathered apart, because the count line goes above the list and is known only after the loop.
  std::string samples;
  int sounding = 0;
  for (int i = 0; i < form.samples; ++i) {
    const modlayout::SampleHeader h = modlayout::ReadSampleHeader(m, i);
    const std::string sample_name =
        Printable(m, modlayout::SampleHeaderOffset(i), modlayout::kNameBytes);
    // Two words or fewer count as no sound, the same threshold as in CheckModule; 3 words give 6
    // bytes.
    const uint32_t bytes = h.words > 2 ? 2u * h.words : 0;
    // A soundless sample that has a name is still listed.
    if (bytes == 0 && sample_name.empty()) continue;
    if (bytes != 0) ++sounding;
    samples += Format("    %2d  %-22s", i + 1, sample_name.c_str());
    if (bytes != 0) {
      samples += Format("  %6u bytes  volume %2d  finetune %+d", bytes, h.volume,
                        SignedFinetune(h.finetune));
      const uint32_t unit = form.tagged ? 2 : 1;  // the 15-sample form counts its loop in bytes
      // Start 100 and length 50 print as 200+100 in a tagged module, 100+50 in the 15-sample form.
      if (h.loop_length > 1)
        samples += Format("  loop %u+%u", h.loop_start * unit, h.loop_length * unit);
    }
    while (!samples.empty() && samples.back() == ' ') samples.pop_back();
    samples += "\n";
  }
  out += Format("  samples   %d of %d hold sound\n", sounding, form.samples) + samples;
  return out;
}

}  // namespace vk
