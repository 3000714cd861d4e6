#include "tools/song/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <sstream>

namespace song {
namespace {

// Every key an instrument may use, so that a misspelt one is an error.
const std::set<std::string> kKeys = {
    "rate",       "wave",       "freq",        "voices", "detune",      "pw",       "wave2",
    "ratio2",     "level2",     "chord",       "pitch",  "pitch_time",  "attack",   "hold",
    "decay",      "sustain",    "release",     "noise",  "noise_decay", "noise_hp", "filter",
    "cutoff",     "cutoff_end", "cutoff_time", "res",    "drive",       "peak",     "seed",
    "tone_decay", "reverse",    "swell",       "poles"};

class Reader {
 public:
  Reader(const Params& p, std::string& error) : p_(p), error_(error) {}
  double Num(const std::string& key, double fallback) {
    auto it = p_.find(key);
    if (it == p_.end()) return fallback;
    char* end = nullptr;
    const double v = std::strtod(it->second.c_str(), &end);
    if (end == it->second.c_str() || *end != 0) Fail(key);
    return v;
  }
  std::string Text(const std::string& key, const std::string& fallback) {
    auto it = p_.find(key);
    return it == p_.end() ? fallback : it->second;
  }
  std::vector<double> List(const std::string& key, std::vector<double> fallback) {
    auto it = p_.find(key);
    if (it == p_.end()) return fallback;
    std::vector<double> v;
    std::stringstream s(it->second);
    std::string item;
    while (std::getline(s, item, ',')) v.push_back(std::strtod(item.c_str(), nullptr));
    return v;
  }
  void Fail(const std::string& key) {
    if (error_.empty()) error_ = "bad value for " + key;
  }

 private:
  const Params& p_;
  std::string& error_;
};

// A small deterministic generator, so that noise is the same on every machine.
struct Noise {
  uint32_t state;
  double Next() {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 23) - 1.0;
  }
};

// Band-limited step correction for the saw and pulse edges.
double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

double Wave(const std::string& w, double t, double dt, double pw) {
  if (w == "sine") return std::sin(2 * std::numbers::pi * t);
  if (w == "triangle") return 1.0 - 4.0 * std::abs(t - 0.5);
  if (w == "saw") return 2.0 * t - 1.0 - PolyBlep(t, dt);
  if (w == "square") {
    // Less its mean, 2 pw - 1: a pulse of any width is centred on zero.
    double v = (t < pw ? 1.0 : -1.0) - (2.0 * pw - 1.0);
    v += PolyBlep(t, dt);
    v -= PolyBlep(std::fmod(t + 1.0 - pw, 1.0), dt);
    return v;
  }
  return 0.0;
}

struct Oscillator {
  double freq;
  double phase;
};

// State-variable filter (trapezoidal), low-, band- or high-pass.
struct Filter {
  double ic1 = 0, ic2 = 0;
  double Run(double x, double cutoff, double rate, double res, int kind) {
    const double g = std::tan(std::numbers::pi * std::min(cutoff, 0.45 * rate) / rate);
    const double k = 2.0 - 2.0 * std::clamp(res, 0.0, 0.97);
    const double a1 = 1.0 / (1.0 + g * (g + k)), a2 = g * a1, a3 = g * a2;
    const double v3 = x - ic2;
    const double v1 = a1 * ic1 + a2 * v3;
    const double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    if (kind == 1) return v2;
    if (kind == 2) return v1;
    return x - k * v1 - v2;
  }
};

}  // namespace

bool Synthesise(const SampleRecipe& recipe, std::vector<int8_t>& out, std::string& error) {
  error.clear();
  for (const auto& [key, value] : recipe.params)
    if (!kKeys.count(key)) {
      error = "unknown instrument key " + key;
      return false;
    }
  Reader r(recipe.params, error);
  const double rate = r.Num("rate", 8287.14);
  const std::string wave = r.Text("wave", "none"), wave2 = r.Text("wave2", "none");
  const double freq = r.Num("freq", 261.63), ratio2 = r.Num("ratio2", 1.0);
  const double level2 = r.Num("level2", 0.0), pw = r.Num("pw", 0.5);
  const int voices = std::max(1, int(r.Num("voices", 1)));
  const double detune = r.Num("detune", 0.0);  // cents from lowest to highest voice
  const std::vector<double> chord = r.List("chord", {0.0});
  const double pitch = r.Num("pitch", 0.0), pitch_time = r.Num("pitch_time", 0.01);
  const double attack = r.Num("attack", 0.0), hold = r.Num("hold", 0.0);
  const double decay = r.Num("decay", 0.0), sustain = r.Num("sustain", decay > 0 ? 0.0 : 1.0);
  const double release = r.Num("release", 0.004);
  const double tone_decay = r.Num("tone_decay", 0.0);
  const double noise = r.Num("noise", 0.0), noise_decay = r.Num("noise_decay", 0.0);
  const double noise_hp = r.Num("noise_hp", 0.0);
  const std::string filter = r.Text("filter", "none");
  const double cutoff = r.Num("cutoff", 4000), res = r.Num("res", 0.0);
  const double cutoff_end = r.Num("cutoff_end", cutoff), cutoff_time = r.Num("cutoff_time", 0.1);
  const int poles = int(r.Num("poles", 2));  // 2 or 4: one filter or two in a row
  const double drive = r.Num("drive", 0.0), peak = r.Num("peak", 0.95);
  const double swell = r.Num("swell", 0.0);  // slow rise of the level over the whole sample
  const bool reverse = r.Num("reverse", 0.0) != 0.0;
  Noise rng{uint32_t(r.Num("seed", 1))};
  int filter_kind = 0;
  if (filter == "lp")
    filter_kind = 1;
  else if (filter == "bp")
    filter_kind = 2;
  else if (filter == "hp")
    filter_kind = 3;
  else if (filter != "none")
    r.Fail("filter");
  if (!error.empty()) return false;

  const bool looped = recipe.loop_length > 0;
  std::vector<Oscillator> osc, osc2;
  for (double semis : chord)
    for (int v = 0; v < voices; ++v) {
      const double cents = voices > 1 ? detune * (double(v) / (voices - 1) - 0.5) : 0.0;
      const double f = freq * std::pow(2.0, (semis * 100.0 + cents) / 1200.0);
      const double phase = voices > 1 ? (rng.Next() + 1.0) / 2.0 : 0.0;
      osc.push_back({f, phase});
      osc2.push_back({f * ratio2, phase});
    }
  const double osc_scale = 1.0 / std::sqrt(double(osc.size()));

  const size_t n = recipe.bytes;
  std::vector<double> x(n);
  Filter f1, f2;
  double noise_lp_state = 0.0;
  const double noise_hp_a = noise_hp > 0 ? std::exp(-2 * std::numbers::pi * noise_hp / rate) : 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    const double bend =
        pitch != 0.0 ? std::pow(2.0, pitch * std::exp(-t / pitch_time) / 12.0) : 1.0;
    double tone = 0.0;
    for (size_t k = 0; k < osc.size(); ++k) {
      Oscillator& o = osc[k];
      const double dt = o.freq * bend / rate;
      tone += Wave(wave, o.phase, dt, pw);
      o.phase = std::fmod(o.phase + dt, 1.0);
      if (level2 != 0.0) {
        Oscillator& o2 = osc2[k];
        const double dt2 = o2.freq * bend / rate;
        tone += level2 * Wave(wave2, o2.phase, dt2, pw);
        o2.phase = std::fmod(o2.phase + dt2, 1.0);
      }
    }
    tone *= osc_scale;
    if (tone_decay > 0) tone *= std::exp(-t / tone_decay);
    double nz = 0.0;
    if (noise > 0) {
      const double w = rng.Next();
      nz = noise_hp > 0 ? w - noise_lp_state : w;
      noise_lp_state = noise_hp > 0 ? noise_hp_a * noise_lp_state + (1 - noise_hp_a) * w : 0.0;
      nz *= noise * (noise_decay > 0 ? std::exp(-t / noise_decay) : 1.0);
    }
    double s = tone + nz;
    if (filter_kind) {
      const double c = cutoff_end + (cutoff - cutoff_end) * std::exp(-t / cutoff_time);
      s = f1.Run(s, c, rate, res, filter_kind);
      if (poles == 4) s = f2.Run(s, c, rate, res, filter_kind);
    }
    // Amplitude: attack, hold, then an exponential fall toward the sustain level.
    double env = 1.0;
    if (t < attack)
      env = t / attack;
    else if (decay > 0 && t > attack + hold)
      env = sustain + (1.0 - sustain) * std::exp(-(t - attack - hold) / decay);
    if (swell > 0) env *= std::pow(double(i + 1) / double(n), swell);
    x[i] = s * env;
  }
  if (drive > 0)
    for (double& v : x) v = std::tanh(drive * v) / std::tanh(drive);
  // Saturation bends an uneven wave off centre: a one-pole blocker (about
  // 10 Hz) keeps every sound centred on zero.
  double dc = 0.0;
  const double dc_rate = 1.0 - std::exp(-2 * std::numbers::pi * 10.0 / rate);
  for (double& v : x) {
    dc += (v - dc) * dc_rate;
    v -= dc;
  }
  if (reverse) std::reverse(x.begin(), x.end());
  if (looped && recipe.loop_start + recipe.loop_length <= n) {
    // Blend the loop's end into what precedes its start, so the jump back is
    // seamless. The tones keep their own pitch (a loop of whole cycles would
    // round it to the loop's length), so the blend is long: it hides the
    // change of phase at the seam.
    const size_t ls = recipe.loop_start, le = ls + recipe.loop_length;
    const size_t k = std::min<size_t>(std::min(ls, recipe.loop_length / 2), 2048);
    for (size_t j = 0; j < k; ++j) {
      const double a = double(j + 1) / double(k);
      x[le - k + j] = x[le - k + j] * (1 - a) + x[ls - k + j] * a;
    }
  } else {
    // A one-shot ends at rest: a short fade, so its last byte does not click.
    const size_t fade = std::min<size_t>(n, size_t(release * rate) + 1);
    for (size_t j = 0; j < fade; ++j) x[n - 1 - j] *= double(j) / double(fade);
  }
  double top = 0.0;
  for (double v : x) top = std::max(top, std::abs(v));
  const double gain = top > 0 ? peak * 127.0 / top : 0.0;
  out.resize(n);
  for (size_t i = 0; i < n; ++i)
    out[i] = static_cast<int8_t>(std::clamp(std::lround(x[i] * gain), -127L, 127L));
  return true;
}

}  // namespace song
