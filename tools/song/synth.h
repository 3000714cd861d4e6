// The instruments of the song, synthesised from a few parameters each:
// oscillators, noise, a pitch drop, an amplitude envelope, a resonant
// filter with a sweep, and saturation. Deterministic for given parameters.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace song {

using Params = std::map<std::string, std::string>;

struct SampleRecipe {
  size_t bytes = 0;       // length of the sample
  size_t loop_start = 0;  // bytes; loop_length 0 = one-shot
  size_t loop_length = 0;
  Params params;  // see synth.cpp for the keys and their defaults
};

// The sample bytes; `error` names an unknown key or a bad value.
bool Synthesise(const SampleRecipe& recipe, std::vector<int8_t>& out, std::string& error);

}  // namespace song
