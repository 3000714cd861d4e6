#include "tools/song/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <sstream>

#include "tools/modpack/delta_codec.h"

namespace song {
namespace {

// Every key an instrument may use, so that a misspelt one is an error.
const std::set<std::string> kKeys = {
    "rate",       "wave",       "freq",        "voices", "detune",      "pw",         "wave2",
    "ratio2",     "level2",     "chord",       "pitch",  "pitch_time",  "attack",     "hold",
    "decay",      "sustain",    "release",     "noise",  "noise_decay", "noise_hp",   "filter",
    "cutoff",     "cutoff_end", "cutoff_time", "res",    "drive",       "peak",       "seed",
    "tone_decay", "reverse",    "swell",       "poles",  "steps",       "post_cutoff"};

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

// An instrument's parameters, read from its recipe with their defaults.
struct Voice {
  double rate;
  std::string wave, wave2;
  double freq, ratio2, level2, pw;
  int voices;
  double detune;  // cents from lowest to highest voice
  std::vector<double> chord;
  double pitch, pitch_time;
  double attack, hold, decay, sustain, release;
  double tone_decay;
  double noise, noise_decay, noise_hp;
  int filter_kind;  // 0 none, 1 low-, 2 band-, 3 high-pass
  double cutoff, res, cutoff_end, cutoff_time;
  int poles;  // 2 or 4: one filter or two in a row
  double drive, peak;
  double post_cutoff;  // a low-pass after the saturation (0: none)
  double swell;        // slow rise of the level over the whole sample
  bool reverse;
  bool steps;  // the body in the packed form's own steps (see InDecoderSteps)
  uint32_t seed;
};

// False, with `error` naming the first unknown key or bad value.
bool ReadVoice(const Params& params, Voice& v, std::string& error) {
  error.clear();
  for (const auto& [key, value] : params)
    if (!kKeys.count(key)) {
      error = "unknown instrument key " + key;
      return false;
    }
  Reader r(params, error);
  v.rate = r.Num("rate", 8287.14);
  v.wave = r.Text("wave", "none");
  v.wave2 = r.Text("wave2", "none");
  v.freq = r.Num("freq", 261.63);
  v.ratio2 = r.Num("ratio2", 1.0);
  v.level2 = r.Num("level2", 0.0);
  v.pw = r.Num("pw", 0.5);
  v.voices = std::max(1, int(r.Num("voices", 1)));
  v.detune = r.Num("detune", 0.0);
  v.chord = r.List("chord", {0.0});
  v.pitch = r.Num("pitch", 0.0);
  v.pitch_time = r.Num("pitch_time", 0.01);
  v.attack = r.Num("attack", 0.0);
  v.hold = r.Num("hold", 0.0);
  v.decay = r.Num("decay", 0.0);
  v.sustain = r.Num("sustain", v.decay > 0 ? 0.0 : 1.0);
  v.release = r.Num("release", 0.004);
  v.tone_decay = r.Num("tone_decay", 0.0);
  v.noise = r.Num("noise", 0.0);
  v.noise_decay = r.Num("noise_decay", 0.0);
  v.noise_hp = r.Num("noise_hp", 0.0);
  const std::string filter = r.Text("filter", "none");
  v.cutoff = r.Num("cutoff", 4000);
  v.res = r.Num("res", 0.0);
  v.cutoff_end = r.Num("cutoff_end", v.cutoff);
  v.cutoff_time = r.Num("cutoff_time", 0.1);
  v.poles = int(r.Num("poles", 2));
  v.drive = r.Num("drive", 0.0);
  v.post_cutoff = r.Num("post_cutoff", 0.0);
  v.peak = r.Num("peak", 0.95);
  v.swell = r.Num("swell", 0.0);
  v.reverse = r.Num("reverse", 0.0) != 0.0;
  v.steps = r.Num("steps", 0.0) != 0.0;
  v.seed = uint32_t(r.Num("seed", 1));
  v.filter_kind = 0;
  if (filter == "lp")
    v.filter_kind = 1;
  else if (filter == "bp")
    v.filter_kind = 2;
  else if (filter == "hp")
    v.filter_kind = 3;
  else if (filter != "none")
    r.Fail("filter");
  return error.empty();
}

// The tone's oscillators: each voice of each chord note, detuned across the
// voices, with a second oscillator at ratio2 beside each.
struct Oscillators {
  std::vector<Oscillator> first, second;
  double scale = 1.0;

  // One sample of the tone, every oscillator bent by `bend`.
  double Next(const Voice& v, double bend) {
    double tone = 0.0;
    for (size_t k = 0; k < first.size(); ++k) {
      Oscillator& o = first[k];
      const double dt = o.freq * bend / v.rate;
      tone += Wave(v.wave, o.phase, dt, v.pw);
      o.phase = std::fmod(o.phase + dt, 1.0);
      if (v.level2 != 0.0) {
        Oscillator& o2 = second[k];
        const double dt2 = o2.freq * bend / v.rate;
        tone += v.level2 * Wave(v.wave2, o2.phase, dt2, v.pw);
        o2.phase = std::fmod(o2.phase + dt2, 1.0);
      }
    }
    return tone * scale;
  }
};

Oscillators Tune(const Voice& v, Noise& rng) {
  Oscillators osc;
  for (double semis : v.chord)
    for (int i = 0; i < v.voices; ++i) {
      const double cents = v.voices > 1 ? v.detune * (double(i) / (v.voices - 1) - 0.5) : 0.0;
      const double f = v.freq * std::pow(2.0, (semis * 100.0 + cents) / 1200.0);
      const double phase = v.voices > 1 ? (rng.Next() + 1.0) / 2.0 : 0.0;
      osc.first.push_back({f, phase});
      osc.second.push_back({f * v.ratio2, phase});
    }
  osc.scale = 1.0 / std::sqrt(double(osc.first.size()));
  return osc;
}

// Amplitude at time t (sample i of n): attack, hold, then an exponential
// fall toward the sustain level, and the swell over the whole sample.
double Envelope(const Voice& v, double t, size_t i, size_t n) {
  double env = 1.0;
  if (t < v.attack)
    env = t / v.attack;
  else if (v.decay > 0 && t > v.attack + v.hold)
    env = v.sustain + (1.0 - v.sustain) * std::exp(-(t - v.attack - v.hold) / v.decay);
  if (v.swell > 0) env *= std::pow(double(i + 1) / double(n), v.swell);
  return env;
}

// The sound before saturation: tone with its pitch drop, noise, the filter
// sweep and the envelope, `n` samples.
std::vector<double> Render(const Voice& v, Oscillators& osc, Noise& rng, size_t n) {
  std::vector<double> x(n);
  Filter f1, f2;
  double noise_lp_state = 0.0;
  const double noise_hp_a =
      v.noise_hp > 0 ? std::exp(-2 * std::numbers::pi * v.noise_hp / v.rate) : 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / v.rate;
    const double bend =
        v.pitch != 0.0 ? std::pow(2.0, v.pitch * std::exp(-t / v.pitch_time) / 12.0) : 1.0;
    double tone = osc.Next(v, bend);
    if (v.tone_decay > 0) tone *= std::exp(-t / v.tone_decay);
    double nz = 0.0;
    if (v.noise > 0) {
      const double w = rng.Next();
      nz = v.noise_hp > 0 ? w - noise_lp_state : w;
      noise_lp_state = v.noise_hp > 0 ? noise_hp_a * noise_lp_state + (1 - noise_hp_a) * w : 0.0;
      nz *= v.noise * (v.noise_decay > 0 ? std::exp(-t / v.noise_decay) : 1.0);
    }
    double s = tone + nz;
    if (v.filter_kind) {
      const double c = v.cutoff_end + (v.cutoff - v.cutoff_end) * std::exp(-t / v.cutoff_time);
      s = f1.Run(s, c, v.rate, v.res, v.filter_kind);
      if (v.poles == 4) s = f2.Run(s, c, v.rate, v.res, v.filter_kind);
    }
    x[i] = s * Envelope(v, t, i, n);
  }
  return x;
}

// The drive's tanh makes harmonics far above the sample's rate; at that rate
// they would fold back as inharmonic whistles. So it runs at eight times the
// rate, and a six-pole low-pass at 0.4 of the rate keeps only what the
// sample can hold.
void Drive(std::vector<double>& x, const Voice& v) {
  constexpr int kOver = 8;
  const double norm = std::tanh(v.drive), fast = v.rate * kOver, cut = 0.4 * v.rate;
  Filter a, b, c;
  double prev = 0.0;
  for (double& s : x) {
    double out = 0.0;
    for (int k = 1; k <= kOver; ++k) {
      const double d = std::tanh(v.drive * (prev + (s - prev) * k / kOver)) / norm;
      out = c.Run(b.Run(a.Run(d, cut, fast, 0.0, 1), cut, fast, 0.0, 1), cut, fast, 0.0, 1);
    }
    prev = s;
    s = out;
  }
}

void Saturate(std::vector<double>& x, const Voice& v) {
  if (v.drive > 0) Drive(x, v);
  // A hard drive squares the wave off, denser but with edges the 4-bit
  // deltas cannot follow; a low-pass after it rounds them again.
  if (v.post_cutoff > 0) {
    Filter f;
    for (double& s : x) s = f.Run(s, v.post_cutoff, v.rate, 0.0, 1);
  }
  // Saturation bends an uneven wave off centre: a one-pole blocker (about
  // 10 Hz) keeps every sound centred on zero.
  double dc = 0.0;
  const double dc_rate = 1.0 - std::exp(-2 * std::numbers::pi * 10.0 / v.rate);
  for (double& s : x) {
    dc += (s - dc) * dc_rate;
    s -= dc;
  }
}

// A looping sample's seam, or a one-shot's end.
void SealEnds(std::vector<double>& x, const SampleRecipe& recipe, const Voice& v) {
  const size_t n = x.size();
  if (recipe.loop_length > 0 && recipe.loop_start + recipe.loop_length <= n) {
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
    const size_t fade = std::min<size_t>(n, size_t(v.release * v.rate) + 1);
    for (size_t j = 0; j < fade; ++j) x[n - 1 - j] *= double(j) / double(fade);
  }
}

// Scaled so that the loudest sample reaches `peak` of full scale.
void Quantise(const std::vector<double>& x, double peak, std::vector<int8_t>& out) {
  double top = 0.0;
  for (double s : x) top = std::max(top, std::abs(s));
  const double gain = top > 0 ? peak * 127.0 / top : 0.0;
  out.resize(x.size());
  for (size_t i = 0; i < x.size(); ++i)
    out[i] = static_cast<int8_t>(std::clamp(std::lround(x[i] * gain), -127L, 127L));
}

// A noise whose energy lies near the top of its rate moves too far from one
// byte to the next for the 4-bit deltas to follow (its packing would lose
// most of its detail, about 8 dB of noise under the sound). Made in the
// deltas' own steps instead (the sequence of steps nearest the sound), the
// body is a noise of the same spectrum that packs without loss. For noises
// only: a tone made so would carry that 8 dB of grit.
void InDecoderSteps(std::vector<int8_t>& body) {
  body = modpack::RunCodes(modpack::SearchCodes(body));
}

}  // namespace

bool Synthesise(const SampleRecipe& recipe, std::vector<int8_t>& out, std::string& error) {
  Voice v;
  if (!ReadVoice(recipe.params, v, error)) return false;
  Noise rng{v.seed};
  Oscillators osc = Tune(v, rng);
  std::vector<double> x = Render(v, osc, rng, recipe.bytes);
  Saturate(x, v);
  if (v.reverse) std::reverse(x.begin(), x.end());
  SealEnds(x, recipe, v);
  Quantise(x, v.peak, out);
  if (v.steps) InDecoderSteps(out);
  return true;
}

}  // namespace song
