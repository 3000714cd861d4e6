// What a module player shows of a module (--info): its title, tag and
// channels, its length in order entries and seconds, and its samples.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vk {

struct Options;

// The module's title as it can be printed (the carried song's when `module`
// is empty).
std::string ModuleTitle(std::span<const uint8_t> module);
// Its song length: the order entries it plays.
int ModuleOrders(std::span<const uint8_t> module);

// The description, several lines; `name` heads it. `module` empty: the
// carried song. The length comes from a pass of the song with no card.
std::string ModuleInfo(std::span<const uint8_t> module, const std::string& name,
                       const Options& options);

}  // namespace vk
