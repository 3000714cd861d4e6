// Program entry, the sound-card dialogue and the shutdown.
//
// A host starts the program by calling ProgramEntry on a bound machine
// (vk::BindMachine), with what the program is given as its argument, as DOS
// hands a program its command line. The host writes nothing else of the
// show's; the call ends when the program ends, by throwing vk::ProgramExit.
#pragma once

#include <cstdint>
#include <span>

namespace show {

// What the program is given when it starts. The defaults are the show as it
// is carried.
struct ProgramInputs {
  // The module to play instead of the carried song; empty: the carried
  // song. Its bytes must stay until ProgramEntry has ended.
  std::span<const uint8_t> module;
  // Its sample bodies as a module file holds them (8-bit), not packed.
  bool plain_samples = false;
  // Played as ProTracker plays it: the commands the show's own replay
  // ignores, the Amiga's pitch, tempo, volume, loops and stereo.
  bool protracker_rules = false;
  // With protracker_rules: how far apart the Amiga's left and right channels
  // are placed, 0 (mono) to 100 (hard) percent.
  uint8_t stereo_percent = 0;
};

// The module player: a second program on the same machine, which plays a
// user's module through the card without the show, from its first order
// entry to its end (music/song_end.h), and ends. Hosts start it as they
// start ProgramEntry, on a bound machine; the call ends by throwing
// vk::ProgramExit.
struct PlayerInputs {
  // The module, its sample bodies 8-bit as a module file holds them; empty:
  // the carried song. Its bytes must stay until the call has ended.
  std::span<const uint8_t> module;
  // Played as ProTracker plays it (as ProgramInputs says).
  bool protracker_rules = true;
  uint8_t stereo_percent = 0;
  // How many times the song is played through before the player ends.
  uint16_t passes = 1;
  // The most it plays, in timer ticks (about 1 ms): a pattern loop that
  // never lets the song come round still ends.
  uint32_t longest_ticks = 3'600'000;
};

// Takes the card ULTRASND names, without asking; with no ULTRASND (no card)
// the song runs through mute, its timing as with sound.
[[noreturn]] void PlayModuleAlone(const PlayerInputs& inputs);

// Where the program starts under DOS; ends the process through Shutdown.
[[noreturn]] void ProgramEntry(const ProgramInputs& inputs);
// Goes on with a run saved as running-order entry `entry` began (the host has
// put the run's records, machine and card back: SaveRunState in
// startup/run_state.h): the rest of the show, then Shutdown.
[[noreturn]] void ResumeProgram(uint16_t entry);
// Looks for ULTRASND in the environment; sets GusBase when found.
bool FindGusPort();
// The dialogue: ends with GusBase chosen and GusInit done, or mute set.
void AskSoundCard(bool found);
[[noreturn]] void Shutdown();

// The memory the show claims: code, data, song, work buffers and stack.
inline constexpr uint16_t kProgramParagraphs = 0x8800;
// With a user's module the block grows by what the module's header and
// patterns need beyond the room the carried song leaves in it. Its sample
// bodies need none: they go to the card as they are read.
uint32_t ProgramParagraphsFor(uint32_t resident_module_bytes);

// The dialogue's state in a run; a run starts from `dialogue = {}`.
struct DialogueState {
  // Its port digit is filled in by FindGusPort.
  char FoundMessage[50] = "\nWOW! I have found an Ultrasound at port 220h.\r\n$";
};
extern DialogueState dialogue;
extern const char kClosingText[];

}  // namespace show
