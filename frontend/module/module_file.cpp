#include "frontend/module/module_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "frontend/hosts/session.h"
#include "music/module_layout.h"
#include "platform/gus/registers.h"
#include "platform/machine.h"
#include "startup/program_entry.h"
#include "startup/published.h"

namespace vk {

// What --module does with each kind of bad input. A refusal is one line and
// nothing starts; a reading is what common players do with such a file.
//
// | the file                                   | is                                       |
// |--------------------------------------------|------------------------------------------|
// | a directory, a device, a pipe              | refused before it is opened for reading  |
// | longer than any module (kLargestModuleFile)| refused before it is read                |
// | another tracker's format (XM, S3M, IT, MED, | refused, naming the format               |
// |   MTM, STM, Oktalyzer ...) or an archive    |                                          |
// | too short for the header of either form    | refused: not a module                    |
// | no known tag, and a 15-sample header that  | refused: not a module                    |
// |   does not hold up (song length 0 or past  |                                          |
// |   128, finetune past 15, volume past 64,   |                                          |
// |   an order entry past 127)                 |                                          |
// | a tag of 1, 2, 3, 5, 7 or 9+ channels, FLT8| refused: the channel count (or FLT8's    |
// |                                            |   split patterns) is not played          |
// | song length 0                              | refused: nothing to play                 |
// | song length past 128 (tagged)              | read as 128                              |
// | an order entry past 127                    | refused: the layout holds 128 patterns   |
// | patterns running past the end of the file  | refused: truncated                       |
// | a sample body running past the end         | read as far as the file goes: the sample |
// |                                            |   is cut there, later ones are empty;    |
// |                                            |   one warning line names them            |
// | no sample holding any sound                | one warning line: the module is silent   |
// | a zero-length (or 1- or 2-word) sample     | not loaded; silent when a cell names it  |
// | a loop running past its sample's end       | clipped to the end (the loader's rule)   |
// | a loop starting past its sample's end, or  | no loop                                  |
// |   of 2 bytes or less                       |                                          |
// | volume past 64, finetune's high nibble     | played as 64, the low nibble (the replay)|
// | a cell naming sample 32 or above           | no sample (the replay)                   |
// | samples that do not fit the card's 1 MB    | refused: their size and the card's       |
// | header and patterns that do not fit the    | refused: their size and the room the     |
// |   program's memory                         |   program has                            |
// | bytes after the last sample body           | ignored                                  |

namespace {

std::string Bytes(uint64_t n) {
  return std::to_string(n) + " bytes";
}

// A tag that names a channel count the program does not play, or the
// split-pattern FLT8 layout: the reason, or empty.
std::string UnplayedTag(const std::string& tag) {
  if (tag == "FLT8")
    return "its FLT8 patterns are stored in two 4-channel halves, which is not read";
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  int channels = 0;
  if (tag.size() == 4 && digit(tag[0]) && tag.substr(1) == "CHN") channels = tag[0] - '0';
  if (tag.size() == 4 && tag.substr(0, 3) == "TDZ" && digit(tag[3])) channels = tag[3] - '0';
  if (tag.size() == 4 && digit(tag[0]) && digit(tag[1]) &&
      (tag.substr(2) == "CH" || tag.substr(2) == "CN"))
    channels = 10 * (tag[0] - '0') + (tag[1] - '0');
  if (channels == 0 || channels == 4 || channels == 6 || channels == 8) return "";
  return "it has " + std::to_string(channels) + " channels; 4, 6 and 8 are played";
}

// Another tracker's module, or a packed file, by the signature it starts
// with (or, for S3M and STM, carries in its header): what it is, or empty.
std::string ForeignFormat(std::span<const uint8_t> m) {
  const auto at = [&m](uint32_t offset, std::string_view text) {
    if (m.size() < offset + text.size()) return false;
    return std::equal(text.begin(), text.end(), m.begin() + offset,
                      [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; });
  };
  struct Signature {
    uint32_t offset;
    std::string_view text;
    const char* is;
  };
  static constexpr Signature kSignatures[] = {
      {0, "Extended Module: ", "an XM module (FastTracker 2)"},
      {44, "SCRM", "an S3M module (Scream Tracker 3)"},
      {0, "IMPM", "an IT module (Impulse Tracker)"},
      {0, "MMD0", "a MED module (MED, OctaMED)"},
      {0, "MMD1", "a MED module (OctaMED)"},
      {0, "MMD2", "a MED module (OctaMED)"},
      {0, "MMD3", "a MED module (OctaMED SoundStudio)"},
      {0, "MED\x04", "a MED module (MED 2)"},
      {0, "MTM", "an MTM module (MultiTracker)"},
      {20, "!Scream!", "an STM module (Scream Tracker 2)"},
      {0, "OKTASONG", "an Oktalyzer module"},
      {0, "MAS_UTrack_V00", "an ULT module (UltraTracker)"},
      {0, "FAR\xFE", "a FAR module (Farandole Composer)"},
      {0, "DBM0", "a DBM module (DigiBooster Pro)"},
      {0, "MO3", "an MO3 module (compressed)"},
      {0, "PP20", "a file packed with PowerPacker (unpack it first)"},
      {0, "PK\x03\x04", "a ZIP archive (unpack the module from it first)"},
      {0, "\x1F\x8B", "a gzip file (unpack it first)"},
      {0, "Rar!", "a RAR archive (unpack the module from it first)"},
      {0, "7z\xBC\xAF", "a 7-Zip archive (unpack the module from it first)"},
  };
  for (const Signature& s : kSignatures)
    if (at(s.offset, s.text)) return s.is;
  return "";
}

// One line on the samples the file does not hold in full, or with no sound
// at all: empty when every sample is there.
std::string SampleWarning(const std::vector<int>& cut, const std::vector<int>& missing,
                          bool any_sound) {
  const auto list = [](const std::vector<int>& numbers) {
    std::string text;
    for (size_t i = 0; i < numbers.size(); ++i)
      text.append(i == 0                    ? ""
                  : i + 1 == numbers.size() ? " and "
                                            : ", ")
          .append(std::to_string(numbers[i]));
    return text;
  };
  std::string text;
  if (!cut.empty() || !missing.empty()) {
    text = "the file ends before its samples do:";
    if (!cut.empty())
      text += (cut.size() == 1 ? " sample " : " samples ") + list(cut) + " cut short" +
              (missing.empty() ? "" : ",");
    if (!missing.empty())
      text += (missing.size() == 1 ? " sample " : " samples ") + list(missing) + " missing";
    text += " (played as far as the file goes)";
  }
  if (!any_sound)
    text += std::string(text.empty() ? "" : "; ") + "no sample holds any sound: it plays silent";
  return text;
}

// The 15-sample form has no tag: its header must look like one.
bool HoldsUpAsOldForm(std::span<const uint8_t> m, const modlayout::Form& form) {
  const uint8_t song_length = modlayout::SongLength(m, form);
  if (song_length == 0 || song_length > modlayout::kOrderEntries) return false;
  if (modlayout::HighestPattern(m, form) >= modlayout::kMaxPatterns) return false;
  for (int i = 0; i < form.samples; ++i) {
    const modlayout::SampleHeader h = modlayout::ReadSampleHeader(m, i);
    if (h.finetune > 15 || h.volume > 64) return false;
  }
  return true;
}

void PutWord(std::vector<uint8_t>& m, uint32_t at, uint16_t v) {
  m[at] = static_cast<uint8_t>(v >> 8);
  m[at + 1] = static_cast<uint8_t>(v);
}

}  // namespace

std::vector<uint8_t> CheckModule(const std::vector<uint8_t>& file, const std::string& name,
                                 uint32_t memory_kb, std::string* warning) {
  const auto fail = [&name](const std::string& why) { return HostError{name + ": " + why}; };
  const std::span<const uint8_t> m(file);
  const modlayout::Form form = modlayout::ReadForm(m);
  if (!form.tagged)
    if (const std::string is = ForeignFormat(m); !is.empty())
      throw fail(is + ": only ProTracker MODs are played");
  if (file.size() < form.patterns)
    throw fail("not a module (" + Bytes(file.size()) + ", too short for a header)");
  if (!form.tagged) {
    if (const std::string why = UnplayedTag(modlayout::TagText(m)); !why.empty()) throw fail(why);
    if (!HoldsUpAsOldForm(m, form))
      throw fail("not a module (no known tag, and no 15-sample header)");
  }
  std::vector<uint8_t> module = file;
  const uint8_t song_length = modlayout::SongLength(m, form);
  if (song_length == 0) throw fail("its song length is 0: nothing to play");
  if (song_length > modlayout::kOrderEntries)
    module[form.song_length] = static_cast<uint8_t>(modlayout::kOrderEntries);
  const int highest = modlayout::HighestPattern(m, form);
  if (highest >= modlayout::kMaxPatterns)
    throw fail("its order list names pattern " + std::to_string(highest) +
               "; the layout holds patterns 0 to 127");

  const uint32_t bodies = modlayout::BodiesOffset(m, form);
  if (file.size() < bodies)
    throw fail("truncated (" + Bytes(file.size()) + "; its " + std::to_string(highest + 1) +
               " patterns end at byte " + std::to_string(bodies) + ")");
  const uint32_t paragraphs = show::ProgramParagraphsFor(bodies);
  const uint32_t largest = Machine::LargestBlockParagraphs(memory_kb);
  if (paragraphs > largest) {
    const uint32_t room = show::kModuleRoom + (largest - show::kProgramParagraphs) * 16;
    throw fail("its header and patterns take " + Bytes(bodies) + "; with " +
               std::to_string(std::min<uint32_t>(memory_kb, 640)) +
               " KB of memory the program has room for " + Bytes(room));
  }

  // The bodies, cut where the file ends; what the card needs for them.
  uint64_t at = bodies, card = 0;
  std::vector<int> cut, missing;
  for (int i = 0; i < form.samples; ++i) {
    const uint32_t header = modlayout::SampleHeaderOffset(i) + modlayout::kNameBytes;
    const uint64_t wanted = 2ull * modlayout::WordAt(m, header);
    const uint64_t held = at < file.size() ? std::min<uint64_t>(wanted, file.size() - at) : 0;
    if (held < wanted) PutWord(module, header, static_cast<uint16_t>(held / 2));
    // Only a sample that would have been loaded is missed.
    if (held < wanted && wanted / 2 > 2) (held / 2 > 2 ? cut : missing).push_back(i + 1);
    if (held / 2 > 2) card += held + 1;  // the body and its interpolation byte
    at += wanted;
  }
  if (warning) *warning = SampleWarning(cut, missing, card != 0);
  if (card > gf1::kDramBytes)
    throw fail("its samples take " + Bytes(card) + " of card memory; the card has " +
               Bytes(gf1::kDramBytes));
  return module;
}

std::vector<uint8_t> LoadModuleFile(const std::string& path, uint32_t memory_kb,
                                    std::string* warning) {
  // The kind and the size first: a directory or a device is never read.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0)
    throw HostError{"cannot read " + path + ": " + std::strerror(errno)};
  if (S_ISDIR(st.st_mode)) throw HostError{path + ": a directory, not a module file"};
  if (!S_ISREG(st.st_mode)) throw HostError{path + ": not a regular file (a device or a pipe?)"};
  if (static_cast<uint64_t>(st.st_size) > kLargestModuleFile)
    throw HostError{path + ": " + Bytes(static_cast<uint64_t>(st.st_size)) +
                    ", longer than any module can be (" + Bytes(kLargestModuleFile) + ")"};
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw HostError{"cannot read " + path + ": " + std::strerror(errno)};
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) throw HostError{"cannot read " + path + ": " + std::strerror(errno)};
  bytes.resize(got);  // a file that shrank since: what it holds now
  return CheckModule(bytes, path, memory_kb, warning);
}

}  // namespace vk
