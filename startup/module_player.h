// The module player: a second program on the same machine, which plays a
// user's module through the card without the show, from its first order
// entry to its end (music/song_end.h), and ends. Hosts start it as they
// start ProgramEntry, on a bound machine; the call ends by throwing
// vk::ProgramExit.
#pragma once

#include <cstdint>
#include <span>

namespace show {

struct PlayerInputs {
  // The module, its sample bodies 8-bit as a module file holds them; empty:
  // the carried song. Its bytes must stay until the call has ended.
  std::span<const uint8_t> module;
  // Played with the ProTracker commands the show's own replay ignores.
  bool protracker_rules = true;
  // How many times the song is played through before the player ends.
  uint16_t passes = 1;
  // The most it plays, in timer ticks (about 1 ms): a pattern loop that
  // never lets the song come round still ends.
  uint32_t longest_ticks = 3'600'000;
};

// Takes the card ULTRASND names, without asking; with no ULTRASND (no card)
// the song runs through mute, its timing as with sound.
[[noreturn]] void PlayModuleAlone(const PlayerInputs& inputs);

}  // namespace show
