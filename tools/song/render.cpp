/*
 * Plays a module into a buffer tick by tick: each pass of the main loop either reads a new row
 * into the channels' voices or, between rows, advances their running effects, and then mixes that
 * tick's stereo samples. The voices carry the channel state from one tick to the next, so the row
 * step must come before the effect steps that use what it stored, and the mixer sees only the
 * resulting period, volume and position. A separate function writes such a buffer as a 16-bit WAV
 * file.
 */
#include "tools/song/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/modpack/module_file.h"
#include "tools/song/song_source.h"

namespace song {
namespace {

constexpr int kRate = 44100;
constexpr uint16_t kGusVolume[64] = {
    0x4E20, 0x98D0, 0xA1A0, 0xA6A0, 0xABA0, 0xB010, 0xB280, 0xB4A0, 0xB700, 0xB930, 0xBB50,
    0xBD90, 0xBFB0, 0xC0D0, 0xC1E0, 0xC300, 0xC3F0, 0xC500, 0xC610, 0xC6F0, 0xC7E0, 0xC8E0,
    0xC9E0, 0xCAF0, 0xCBC0, 0xCCE0, 0xCDC0, 0xCEB0, 0xCFA0, 0xD040, 0xD0C0, 0xD150, 0xD1A0,
    0xD230, 0xD2C0, 0xD320, 0xD380, 0xD410, 0xD480, 0xD4E0, 0xD550, 0xD5C0, 0xD630, 0xD6A0,
    0xD720, 0xD790, 0xD810, 0xD890, 0xD900, 0xD990, 0xD9D0, 0xDA50, 0xDAD0, 0xDB20, 0xDBB0,
    0xDBF0, 0xDC80, 0xDCD0, 0xDD60, 0xDDB0, 0xDE40, 0xDE90, 0xDF30, 0xDF80};
// Attenuation in 1/256 of a halving, so 256 would halve the signal. Pan position 6 gives
// 2^(-94/256), about 0.78, on the left and, through entry 15 - 6 = 9, 2^(-169/256), about 0.63, on
// the right.
constexpr int kPanOffset[16] = {0,   13,  26,  41,  57,  75,  94,  116,
                                141, 169, 203, 244, 297, 372, 500, 4095};
constexpr int kPan8[8] = {6, 6, 9, 9, 9, 9, 6, 6};
constexpr uint8_t kVibrato[32] = {0,   25,  50,  74,  98,  120, 142, 162, 180, 197, 212,
                                  225, 236, 244, 250, 254, 255, 254, 250, 244, 236, 225,
                                  212, 197, 180, 162, 142, 120, 98,  74,  50,  25};

// The card's own volume law on the 12-bit volume, (256 + m) * 2^e / 2^24,
// halved for the one bit of headroom the card's mixer keeps.
double Gain(int v) {
  // Table entry 0 is not silence, so volume 0 needs its own case.
  if (v <= 0) return 0.0;
  const int level = kGusVolume[v] >> 4;
  // For v = 63, 0xDF80 >> 4 is 0xDF8: exponent 13 and mantissa 248, so (256 + 248) * 2^-11 / 2 is
  // about 0.123.
  return std::ldexp(256 + (level & 0xFF), (level >> 8) - 24) / 2;
}

// The periods fall as the index rises, so this stops at the last note whose period is not below
// the given one: 220 gives index 23 (226). Values beyond either end land on the first or last
// note.
int NoteOf(int period) {
  int n = 0;
  while (n < 35 && kNotePeriods[n + 1] >= period) ++n;
  return n;
}

struct Voice {
  const int8_t* data = nullptr;
  size_t length = 0, loop_start = 0, loop_length = 0;
  // period is the base that slides change for good; played is what the mixer uses, so vibrato and
  // arpeggio can offset it without losing the base. target is where a portamento heads, or the
  // note that a delay will start.
  int sample = 0, volume = 0, period = 0, played = 0, target = 0;
  int effect = 0, param = 0, porta = 0, vib_pos = 0, vib_depth = 0, vib_speed = 0;
  int arp[3] = {}, arp_step = 0, tick = 0;
  double pos = 0;
  bool on = false;
};

}  // namespace

RenderResult RenderModule(std::span<const uint8_t> module, int rows) {
  RenderResult out;
  modpack::ModuleLayout layout;
  std::string error;
  if (!modpack::ReadLayout(module, layout, error)) return out;
  const int channels = layout.channel_count;
  // Indexed by the 1-based sample number found in a cell. The bodies lie end to end, so each start
  // is the sum of the lengths before it.
  std::vector<size_t> start(32, 0);
  size_t at = layout.bodies_offset;
  for (int i = 0; i < layout.sample_count; ++i) {
    start[i + 1] = at;
    at += size_t(layout.samples[i].words) * 2;
  }
  const int song_length = module[950], restart = module[951] < 120 ? module[951] : 0;
  Voice v[8];
  // countdown 1 and row 64 make the first pass read a row and fetch the first order entry.
  int speed = 6, countdown = 1, row = 64, order_pos = 0, break_row = 0, rate = 50, played = 0;
  size_t row_offset = 0;
  double t = 0;
  auto clamp_period = [](int p) { return std::clamp(p, 113, 856); };
  // The second test lets the last row sound for all its ticks: at speed 6, five more passes follow
  // the one that read it.
  while (played < rows || countdown > 1) {
    if (--countdown == 0) {
      if (played >= rows) break;
      countdown = speed;
      if (row >= 64) {
        if (order_pos >= song_length) order_pos = restart;
        out.position_rows.push_back(played);
        row_offset = layout.header_size + size_t(module[952 + order_pos]) * channels * 256;
        row = break_row;
        row_offset += size_t(break_row) * channels * 4;
        break_row = 0;
        ++order_pos;
      }
      out.row_seconds.push_back(t);
      for (int c = 0; c < channels; ++c) {
        const uint8_t* cell = &module[row_offset + 4 * c];
        Voice& ch = v[c];
        const int s = (cell[0] & 0xF0) | cell[2] >> 4, p = (cell[0] & 15) << 8 | cell[1];
        const int e = cell[2] & 15, x = cell[3];
        if (s) {
          const modpack::SampleHeader& h = layout.samples[s - 1];
          ch.sample = s;
          // The volume table has 64 entries, so a full volume of 64 is played as 63.
          ch.volume = std::min<int>(h.volume, 63);
          ch.data = reinterpret_cast<const int8_t*>(&module[start[s]]);
          ch.length = size_t(h.words) * 2;
          ch.loop_start = h.loop_length_words > 1 ? size_t(h.loop_start_words) * 2 : 0;
          ch.loop_length = h.loop_length_words > 1 ? size_t(h.loop_length_words) * 2 : 0;
        }
        if (p) {
          ch.target = kNotePeriods[NoteOf(p)];
          const bool delay = e == 14 && x >> 4 == 13;
          // A portamento (3, 5) or a delayed note only records its target here; the old note
          // sounds on until the later ticks act.
          if (e != 3 && e != 5 && !delay) {
            ch.period = ch.played = ch.target;
            ch.pos = 0;
            ch.on = true;
            ch.vib_pos = 0;
          }
        }
        ch.arp_step = 0;
        ch.effect = e;
        ch.param = x;
        // Effects from 7 up, except note cut and note delay, drop any offset left by vibrato or
        // arpeggio.
        if (e >= 7 && !(e == 14 && (x >> 4 == 12 || x >> 4 == 13))) ch.played = ch.period;
        switch (e) {
          case 0: {
            // Each parameter digit is a number of semitones above the base note: 0x37 on period
            // 428 (index 12) gives 428, 360 and 285. The later ticks step through the three.
            const int n = NoteOf(ch.period);
            ch.arp[0] = kNotePeriods[n];
            ch.arp[1] = kNotePeriods[std::min(n + (x >> 4), 35)];
            ch.arp[2] = kNotePeriods[std::min(n + (x & 15), 35)];
            break;
          }
          case 3:
            if (x) ch.porta = x;
            break;
          case 4:
            if (x & 15) ch.vib_depth = x & 15;
            if (x >> 4) ch.vib_speed = x >> 4;
            break;
          case 9:
            ch.pos = std::min<double>(x * 256.0, double(ch.length ? ch.length - 1 : 0));
            break;
          case 11:
            order_pos = x;
            // row is incremented after the channels are read, so 63 becomes 64 and the next row
            // comes from the new order position.
            row = 63;
            break;
          case 12:
            ch.volume = std::min(x, 63);
            break;
          case 13:
            row = 63;
            // The parameter's hex digits are read as decimal ones: 0x32 means row 32.
            break_row = (std::min(x, 0x63) >> 4) * 10 + (std::min(x, 0x63) & 15);
            break;
          case 14:
            if (x >> 4 == 1) ch.period = std::max(ch.period - (x & 15), 113);
            if (x >> 4 == 2) ch.period = std::min(ch.period + (x & 15), 856);
            if (x >> 4 == 10) ch.volume = std::min(ch.volume + (x & 15), 63);
            if (x >> 4 == 11) ch.volume = std::max(ch.volume - (x & 15), 0);
            break;
          case 15:
            // Setting countdown as well makes the new speed hold for this very row. From 32 up the
            // value is a tempo: 125 gives 2 * 125 / 5 = 50 ticks a second.
            if (x >= 1 && x <= 31)
              speed = countdown = x;
            else if (x >= 32)
              rate = 2 * x / 5;
            break;
        }
        ch.tick = 0;
      }
      ++row;
      row_offset += size_t(channels) * 4;
      ++played;
    } else {
      for (int c = 0; c < channels; ++c) {
        Voice& ch = v[c];
        ++ch.tick;
        ch.arp_step = (ch.arp_step + 1) % 3;
        const int e = ch.effect, x = ch.param, hi = x >> 4, lo = x & 15;
        if (e == 0 && x == 0) continue;
        auto slide_volume = [&](int d) { ch.volume = std::clamp(ch.volume + d, 0, 63); };
        auto porta = [&](int s) {
          if (ch.period < ch.target)
            ch.period = std::min(ch.period + s, ch.target);
          else if (ch.period > ch.target)
            ch.period = std::max(ch.period - s, ch.target);
          ch.played = ch.period;
        };
        auto vibrato = [&](int speed_, int depth) {
          // Bit 7 of the position picks the sign and the bits below it an entry of the half wave.
          // From 0 with speed 4 and depth 8, the first tick reaches 16, entry 4: 98 * 8 >> 7 = 6
          // is taken off the period, which raises the pitch.
          ch.vib_pos = (ch.vib_pos + 4 * speed_) & 255;
          const int delta = kVibrato[(ch.vib_pos >> 2) & 31] * depth >> 7;
          ch.played = clamp_period(ch.vib_pos & 128 ? ch.period + delta : ch.period - delta);
        };
        switch (e) {
          case 0:
            ch.played = ch.arp[ch.arp_step];
            break;
          case 1:
            ch.period = ch.played = std::max(ch.period - x, 113);
            break;
          case 2:
            ch.period = ch.played = std::min(ch.period + x, 856);
            break;
          case 3:
            porta(ch.porta);
            break;
          case 4:
            vibrato(ch.vib_speed, ch.vib_depth);
            break;
          case 5:
            slide_volume(hi - lo);
            porta(ch.porta);
            break;
          case 6:
            slide_volume(hi - lo);
            vibrato(ch.vib_speed, ch.vib_depth);
            break;
          case 10:
            hi ? slide_volume(hi) : slide_volume(-lo);
            break;
          case 14:
            // Resetting tick makes the retrigger repeat every lo ticks within the row.
            if (hi == 9 && lo && ch.tick == lo) ch.tick = 0, ch.pos = 0, ch.on = true;
            // The mixer skips a voice whose played period is 0, which also keeps the step below
            // from dividing by zero.
            if (hi == 12 && ch.tick == lo && lo) ch.period = ch.played = 0;
            if (hi == 13 && ch.tick == lo && lo) {
              ch.period = ch.played = ch.target;
              ch.pos = 0;
              ch.on = true;
              ch.vib_pos = 0;
            }
            break;
        }
      }
    }
    // Mix one module tick.
    const int samples = kRate / rate;
    for (int i = 0; i < samples; ++i) {
      double left = 0, right = 0;
      for (int c = 0; c < channels; ++c) {
        Voice& ch = v[c];
        if (!ch.on || !ch.data || ch.played == 0) continue;
        const size_t end =
            ch.loop_length > 2 ? std::min(ch.length, ch.loop_start + ch.loop_length) : ch.length;
        if (ch.pos >= double(end)) {
          // Subtracting the loop length, rather than jumping to its start, keeps the fraction and
          // so the loop's pitch.
          if (ch.loop_length > 2)
            ch.pos -= double(ch.loop_length);
          else {
            ch.on = false;
            continue;
          }
        }
        const size_t k = size_t(ch.pos);
        const double frac = ch.pos - double(k);
        const double a = ch.data[k], b = k + 1 < end ? ch.data[k + 1] : a;
        const double s = (a + (b - a) * frac) * 256.0 * Gain(ch.volume);
        left += s * std::pow(2.0, -kPanOffset[kPan8[c]] / 256.0);
        right += s * std::pow(2.0, -kPanOffset[15 - kPan8[c]] / 256.0);
        // The Amiga PAL clock over twice the period is the sample rate: period 428 gives about
        // 8287 Hz, or 0.188 source samples per output sample.
        ch.pos += 7093789.2 / (2.0 * ch.played) / kRate;
      }
      for (double s : {left, right}) {
        const long q = std::lround(s);
        if (q > 32767 || q < -32768) ++out.clipped;
        out.stereo.push_back(static_cast<int16_t>(std::clamp(q, -32768L, 32767L)));
      }
    }
    // Uses the whole number of samples mixed, not 1 / rate, so that row times stay in step with
    // the buffer.
    t += double(samples) / kRate;
  }
  return out;
}

bool WriteWav(const char* path, const std::vector<int16_t>& stereo) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const uint32_t data = uint32_t(stereo.size() * 2);
  auto u32 = [&](uint32_t x) { std::fwrite(&x, 4, 1, f); };
  auto u16 = [&](uint16_t x) { std::fwrite(&x, 2, 1, f); };
  std::fwrite("RIFF", 1, 4, f);
  // The RIFF size leaves out its own first 8 bytes: 36 of the 44 header bytes plus the data.
  // Integers go out in the machine's byte order, so the host must be little-endian.
  u32(36 + data);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(2);
  u32(kRate);
  u32(kRate * 4);
  u16(4);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(data);
  std::fwrite(stereo.data(), 2, stereo.size(), f);
  return std::fclose(f) == 0;
}

}  // namespace song
