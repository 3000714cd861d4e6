// One pass of a song through the module player (startup/module_player.h),
// in this process, on a machine of its own: the loudness measure and the
// length --info prints both come from here.
#pragma once

#include <cstdint>
#include <span>

#include "platform/host.h"

namespace vk {

struct Options;

struct SongPass {
  double seconds = 0;       // from the player's first module tick to its end
  bool came_round = false;  // false: stopped by `longest_ticks`
};

// Whether the pass is heard: through the card, or with no card at all (the
// song runs through mute, its timing the same, only faster).
enum class PassSound { kCard, kMute };

// Plays `module` (empty: the carried song) once through on a new machine
// built from `options`, `host` hearing it, for at most `longest_ticks` (or
// `passes` times through).
SongPass PlaySongAlone(std::span<const uint8_t> module, const Options& options, Host& host,
                       PassSound sound, uint32_t longest_ticks, uint16_t passes = 1);

}  // namespace vk
