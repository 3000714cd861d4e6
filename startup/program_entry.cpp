/*
 * Runs the program from its start to its exit: it resets the records, claims memory, settles the
 * sound card, loads the song, builds the tables, plays the running order and fades out. The
 * dialogue hands its result on through shared records, the port in gus.GusBase and silence as
 * kSoundMute in clocks.SoundFlags, and both are settled before LoadModule runs. ProgramEntry and
 * ResumeProgram meet in RunShow and then Shutdown, which leaves through DosExit.
 */
#include "startup/program_entry.h"

#include "effects/track.h"
#include "effects/track_curve.h"
#include "effects/tunnel.h"
#include "effects/tunnel_tables.h"
#include "gfx/shade.h"
#include "gfx/text.h"
#include "music/clocks.h"
#include "music/gus.h"
#include "music/module_data.h"
#include "music/replay.h"
#include "music/timer.h"
#include "platform/pc.h"
#include "platform/pc_study.h"
#include "startup/run_state.h"
#include "startup/running_order.h"

namespace show {

namespace {

constexpr char kUltrasnd[] = "ULTRASND";
// An index into the message, so FindGusPort can overwrite that one character; the asserts stop the
// build if new wording shifts it.
constexpr int kFoundMessagePortDigit = 42;  // the middle digit of "220h"
static_assert(DialogueState{}.FoundMessage[kFoundMessagePortDigit] == '2');
// The text fills its array: its '$' stands right before the terminating zero.
static_assert(DialogueState{}.FoundMessage[sizeof DialogueState::FoundMessage - 2] == '$');

// DOS prints up to the '$' without showing it, so a text printed here must end with one and hold
// no other.
const char kBanner[] = "Startup-sequence initiated..\r\n$";
const char kQuestion[] = "Should I use it? (Yes/No/Change) $";
const char kApology[] =
    "\r\nI\x60m sorry, but that\x60s not an option.. Let\x60s try it again..\r\n$";
const char kPortPrompt[] =
    "\r\n\nPlease enter the middle digit of your GUS-port or \"0\" for mute: $";

void RegisterWatches() {
  pc::Watch("entry", runningOrder.RunningEntry);
  pc::Watch("PartClock", clocks.PartClock);
  pc::Watch("TickCounter", clocks.TickCounter);
  pc::Watch("FreeTicks", clocks.FreeTicks);
  pc::Watch("MasterVolume", clocks.MasterVolume);
}

// For people who study the show: the constant tables, once start-up is done.
void PublishStartupTables() {
  pc::PublishTable("TextPalette", TextPalette, "palette of the text screens, 6-bit RGB");
  pc::PublishTable("TunnelPalette", TunnelPalette,
                   "palette of the tunnels and the morphing object");
  pc::PublishTable("TrackPalette", TrackPalette, "palette of the track flight");
  pc::PublishTable("ClosingPalette", ClosingPalette, "palette of the closing greetings");
  pc::PublishTable("FontBitmap", FontBitmap, kFontBitmapSize, "u8", kFontBitmapSize,
                   "the 43 glyphs, 12 x 12 each, side by side in rows of kFontPitch bytes");
  pc::PublishTable("GlyphOffsets", GlyphOffsets,
                   "each glyph's top-left byte in FontBitmap, codes 30h..5Ah");
  pc::PublishTable("FontRowOffsets", FontRowOffsets, "each glyph row's offset in FontBitmap");
  pc::PublishTable("WobbleStepX", WobbleStepX,
                   "8.8 horizontal text step by rows since an event began");
  pc::PublishTable("WobbleStepY", WobbleStepY,
                   "8.8 vertical text step by rows since an event began");
  pc::PublishTable("TunnelTexture", TunnelTexture, kTunnelTextureSize, "u8", kTunnelTextureSize,
                   "the tunnel's 64 x 64 texture, row by row");
  pc::PublishTable("FadeTable", FadeTable, "the flight trail's fade: each colour's next colour");
}

void PortPromptDialogue() {
  pc::DosPrint(kPortPrompt);
  const uint8_t key = pc::DosReadKeyWithEcho();
  // The comparison is signed: besides '0' and the codes below it, 80h to FFh count as negative and
  // also choose mute.
  if (static_cast<int8_t>(key) <= static_cast<int8_t>('0')) {
    clocks.SoundFlags |= kSoundMute;
    return;
  }
  // The digit lands in bits 4 to 7 of the port: '2' gives 200h + 16 * 2 = 220h. The remainder
  // keeps other keys within 200h to 2F0h, so 'A' (41h) gives 17 % 16 = 1 and port 210h.
  gus.GusBase = static_cast<uint16_t>(0x200 + 16 * ((key - 0x30) % 16));
  GusInit();
}

}  // namespace

DialogueState dialogue;
const char kClosingText[] =
    "\r\nVornalisk is over. The Quiet Lattice thank you for watching.\r\n\n$";

bool FindGusPort() {
  const uint16_t segment = pc::PeekWord(pc::ProgramSegmentPrefix(), pc::kPspEnvironment);
  uint16_t at = 0;
  for (;;) {
    if (pc::PeekByte(segment, at) == 0) return false;  // the empty string ends the block
    bool match = true;
    for (int i = 0; i < 8 && match; ++i)
      match = pc::PeekByte(segment, static_cast<uint16_t>(at + i)) ==
              static_cast<uint8_t>(kUltrasnd[i]);
    if (match) {
      at = static_cast<uint16_t>(at + 9);  // the name and the one character after it, unseen
      while (pc::PeekByte(segment, at) == ' ') ++at;
      const uint8_t c1 = pc::PeekByte(segment, at);
      const uint8_t c2 = pc::PeekByte(segment, static_cast<uint16_t>(at + 1));
      const uint8_t c3 = pc::PeekByte(segment, static_cast<uint16_t>(at + 2));
      const uint8_t d1 = static_cast<uint8_t>(c1 - 0x30);
      const uint8_t d2 = static_cast<uint8_t>(c2 - 0x30);
      const uint8_t d3 = static_cast<uint8_t>(c3 - 0x30);
      // The three digits are read as hexadecimal: "220" gives 2 * 256 + (20h ^ 0) = 220h. The
      // shifted middle digit has its low four bits clear, so for a decimal last digit the XOR adds
      // it.
      gus.GusBase = static_cast<uint16_t>(d1 * 256 + (static_cast<uint8_t>(d2 * 16) ^ d3));
      dialogue.FoundMessage[kFoundMessagePortDigit] = static_cast<char>(c2);
      return true;
    }
    while (pc::PeekByte(segment, at) != 0) ++at;
    ++at;
  }
}

void AskSoundCard(bool found) {
  if (found) {
    for (;;) {
      pc::DosPrint(kQuestion);
      // Setting bit 5 folds capitals into small letters: 'Y' (59h) becomes 'y' (79h).
      const uint8_t key = pc::DosReadKeyWithEcho() | 0x20;
      if (key == 'y') {
        GusInit();
        return;
      }
      if (key == 'n') {
        clocks.SoundFlags |= kSoundMute;
        return;
      }
      // Change leads to the same prompt as when no ULTRASND was found; a digit given there
      // replaces the port FindGusPort set.
      if (key == 'c') break;
      pc::DosPrint(kApology);
    }
  }
  PortPromptDialogue();
}

uint32_t ProgramParagraphsFor(uint32_t resident_module_bytes) {
  if (resident_module_bytes <= kModuleSpace) return kProgramParagraphs;
  // Adding 15 rounds up to whole 16-byte paragraphs: 1 byte over the room takes 1 more, 17 bytes
  // take 2.
  return kProgramParagraphs + (resident_module_bytes - kModuleSpace + 15) / 16;
}

void ProgramEntry(const ProgramInputs& inputs) {
  // Must come before the settings below: it rebuilds clocks, replay and dialogue among others, and
  // would wipe what was stored in them.
  ResetRunState();
  RegisterWatches();
  replay.ModuleSamples = inputs.plain_samples ? kSamplesPlain : kSamplesPacked;
  replay.ReplayRules = inputs.protracker_rules ? kRulesProTracker : kRulesShow;
  replay.StereoPercent = inputs.stereo_percent;
  const uint32_t paragraphs = replay.ModuleSamples == kSamplesPlain
                                  ? ProgramParagraphsFor(ModuleResidentBytes(inputs.module))
                                  : kProgramParagraphs;
  // The count stays 32 bits wide until this test, so one too large for DOS is refused here and not
  // cut to a small 16-bit size.
  if (paragraphs > 0xFFFF || !pc::DosResizeBlock(static_cast<uint16_t>(paragraphs))) {
    // Not enough memory: straight out, with no music and no timer to undo.
    pc::BiosSetMode(pc::kModeText);
    pc::DosPrint(kClosingText);
    pc::DosExit(0);
  }
  pc::DosPrint(kBanner);
  const bool found = FindGusPort();
  if (found) pc::DosPrint(dialogue.FoundMessage);
  AskSoundCard(found);

  ResetReplay();
  // Stops after the header and order list when mute.
  LoadModule(inputs.module.empty() ? CarriedModule() : inputs.module);
  pc::BiosSetMode(pc::kModeGraphics);
  BuildShadeTable();
  BuildTunnelTables();
  BuildTrackCurve();
  PublishStartupTables();
  pc::StartupComplete();
  InstallTimer();
  RunShow();
  Shutdown();
}

// Skips the reset, the dialogue and the loading: the restored records already hold their results,
// and a reset would wipe them.
void ResumeProgram(uint16_t entry) {
  RunShow(entry);
  Shutdown();
}

void Shutdown() {
  pc::BiosSetMode(pc::kModeText);
  pc::DosPrint(kClosingText);
  // The fade: 64 steps of 10 timer ticks while the music plays on.
  while (clocks.MasterVolume != 0) {
    // Restarts the count for this step; the high word keeps its value, and the wait below ignores
    // it.
    clocks.TickCounter &= 0xFFFF0000u;  // one 16-bit store to the low word
    pc::WaitUntil([] { return static_cast<uint16_t>(clocks.TickCounter) >= 10; });
    --clocks.MasterVolume;
  }
  // Comes after the fade, whose waits need TickCounter to keep moving.
  RemoveTimer();
  pc::DosExit(0);
}

}  // namespace show
