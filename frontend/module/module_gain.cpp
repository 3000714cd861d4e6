#include "frontend/module/module_gain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <system_error>
#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(VK_PLAIN_LOOPS)
#include <immintrin.h>
#define VK_GAIN_AVX2 1
#endif

#include "frontend/cli/options.h"
#include "frontend/hosts/session.h"
#include "frontend/module/loudness.h"
#include "frontend/module/module_pass.h"
#include "platform/gus/gf1.h"

namespace vk {

namespace {

// A meter for the first kMeasuredSeconds at this rate.
LoudnessMeter MeasuredMeter(uint32_t rate_hz) {
  return LoudnessMeter(rate_hz, uint64_t{kMeasuredSeconds} * rate_hz);
}

// Room for the held samples, in the processor's large pages where the system
// gives them: the twenty seconds are 3.4 MB, whose 4 KB pages would each
// cost a fault as the sound first reaches them (about a millisecond in all).
HeldSamples HeldBlock(size_t samples) {
  const size_t bytes = samples * sizeof(int16_t);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr size_t kLargePage = size_t{2} << 20;
  void* large = nullptr;
  if (bytes >= kLargePage && posix_memalign(&large, kLargePage, bytes) == 0) {
    madvise(large, (bytes + kLargePage - 1) / kLargePage * kLargePage, MADV_HUGEPAGE);
    return HeldSamples(static_cast<int16_t*>(large));
  }
#endif
  void* p = std::malloc(bytes);
  if (p == nullptr) throw std::bad_alloc();
  return HeldSamples(static_cast<int16_t*>(p));
}

#if VK_GAIN_AVX2
// The first samples scaled as Pass's loop scales them, sixteen at a time with
// the same operations on eight floats each (a multiply, an add, the two
// limits and the truncation); returns how many.
[[gnu::target("avx2")]] size_t ScaleSixteens(const int16_t* in, int16_t* out, size_t samples,
                                             float gain) {
  const __m256 by = _mm256_set1_ps(gain), offset = _mm256_set1_ps(32768.5f),
               low = _mm256_setzero_ps(), high = _mm256_set1_ps(65535.0f);
  const __m256i bias = _mm256_set1_epi32(32768);
  size_t i = 0;
  for (; i + 16 <= samples; i += 16) {
    const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    __m256i halves[2];
    for (int h = 0; h < 2; ++h) {
      const __m128i half =
          h == 0 ? _mm256_castsi256_si128(words) : _mm256_extracti128_si256(words, 1);
      __m256 v =
          _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(half)), by), offset);
      v = _mm256_min_ps(_mm256_max_ps(v, low), high);
      halves[h] = _mm256_sub_epi32(_mm256_cvttps_epi32(v), bias);
    }
    // The pack takes the two halves lane by lane; the permute puts them in order.
    const __m256i packed = _mm256_packs_epi32(halves[0], halves[1]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_permute4x64_epi64(packed, 0xD8));
  }
  return i;
}
#endif

// Hears the card and nothing else.
class MeasureHost final : public Host {
 public:
  void OnAudio(const int16_t* samples, size_t frames, uint32_t rate_hz) override {
    if (!meter_) meter_.emplace(MeasuredMeter(rate_hz));
    meter_->Add(samples, frames);
  }
  bool WaitForKey(Machine&) override { return false; }
  const std::optional<LoudnessMeter>& meter() const { return meter_; }

 private:
  std::optional<LoudnessMeter> meter_;
};

}  // namespace

double GainDbFor(const ModuleLoudness& m) {
  if (!std::isfinite(m.lufs) || m.peak == 0) return 0;
  const double headroom = 20.0 * std::log10(32767.0 / m.peak);
  return std::min({kCarriedSongLufs - m.lufs, headroom, kMostGainDb});
}

std::optional<ModuleLoudness> MeasureModule(std::span<const uint8_t> module,
                                            const Options& options) {
  if (!options.gus_port) return std::nullopt;
  MeasureHost host;
  // A few ticks past the measured time: the card's sound began before the
  // first tick (the upload), so the meter is full by then.
  constexpr uint32_t kTicks = kMeasuredSeconds * 1000 + 100;
  PlaySongAlone(module, options, host, PassSound::kCard, kTicks,
                options.music_only ? static_cast<uint16_t>(options.loops) : 1);
  if (!host.meter()) return std::nullopt;
  return ModuleLoudness{host.meter()->Integrated(), host.meter()->peak()};
}

GainHost::GainHost(Host& inner, double gain_db)
    : inner_(inner), gain_db_(gain_db), gain_(static_cast<float>(std::pow(10.0, gain_db / 20.0))) {}

GainHost::GainHost(Host& inner) : inner_(inner), levelling_(true) {}

GainHost::~GainHost() {
  if (meter_thread_.joinable()) Drain(true);
}

// Blocks go to the meter a few at a time: each handing over and each wake
// of its thread costs about as much as it takes to hear one block.
constexpr size_t kBlocksPerWake = 16;

void GainHost::OnAudio(const int16_t* samples, size_t frames, uint32_t rate_hz) {
  if (!levelling_) return Pass(samples, frames, rate_hz);
  if (!meter_) {
    meter_.emplace(MeasuredMeter(rate_hz));
    measured_frames_ = uint64_t{kMeasuredSeconds} * rate_hz;
    held_room_ = static_cast<size_t>(measured_frames_) + std::max<size_t>(frames, 4096);
    held_ = HeldBlock(2 * held_room_);
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
    try {
      meter_thread_ = std::thread(&GainHost::Measure, this);
    } catch (const std::system_error&) {
      // No thread: the meter hears each block here.
    }
#endif
  }
  held_rate_hz_ = rate_hz;
  Hold(samples, frames);
  if (held_frames_ >= measured_frames_) Decide();
}

void GainHost::Hold(const int16_t* samples, size_t frames) {
  if (held_frames_ + frames > held_room_) {
    // A block longer than the room left (the card's never are): more room,
    // once the meter has heard what it reads where the sound is now.
    if (meter_thread_.joinable()) Drain(false);
    held_room_ = 2 * (held_frames_ + frames);
    HeldSamples room = HeldBlock(2 * held_room_);
    std::copy_n(held_.get(), 2 * held_frames_, room.get());
    held_ = std::move(room);
  }
  int16_t* at = held_.get() + 2 * held_frames_;
  std::copy_n(samples, 2 * frames, at);
  held_frames_ += frames;
  if (!meter_thread_.joinable()) return meter_->Add(at, frames);
  unhanded_.emplace_back(at, frames);
  if (unhanded_.size() == kBlocksPerWake) Hand();
}

void GainHost::Hand() {
  {
    std::lock_guard lock(mutex_);
    blocks_.insert(blocks_.end(), unhanded_.begin(), unhanded_.end());
  }
  unhanded_.clear();
  wake_.notify_one();
}

void GainHost::Measure() {
  std::vector<Block> hearing;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return !blocks_.empty() || closing_; });
    if (blocks_.empty()) return;  // closing, and every block heard
    hearing.swap(blocks_);
    hearing_ = true;
    lock.unlock();
    for (const auto& [samples, frames] : hearing) meter_->Add(samples, frames);
    hearing.clear();
    lock.lock();
    hearing_ = false;
    if (blocks_.empty()) heard_.notify_all();
  }
}

void GainHost::Drain(bool closing) {
  Hand();
  std::unique_lock lock(mutex_);
  closing_ = closing;
  wake_.notify_one();
  heard_.wait(lock, [this] { return blocks_.empty() && !hearing_; });
  lock.unlock();
  if (closing) meter_thread_.join();
}

void GainHost::Finish() {
  if (levelling_) Decide();
}

void GainHost::Decide() {
  levelling_ = false;
  if (meter_thread_.joinable()) Drain(true);
  if (meter_) {
    measured_ = ModuleLoudness{meter_->Integrated(), meter_->peak()};
    gain_db_ = GainDbFor(*measured_);
    gain_ = static_cast<float>(std::pow(10.0, gain_db_ / 20.0));
  }
  // On in blocks of the card's size.
  constexpr size_t kBlockFrames = 4096;
  for (size_t at = 0; at < held_frames_; at += kBlockFrames)
    Pass(held_.get() + 2 * at, std::min(kBlockFrames, held_frames_ - at), held_rate_hz_);
  held_.reset();
  held_frames_ = held_room_ = 0;
}

void GainHost::Pass(const int16_t* samples, size_t frames, uint32_t rate_hz) {
  scaled_.resize(2 * frames);
  size_t i = 0;
#if VK_GAIN_AVX2
  if (__builtin_cpu_supports("avx2")) i = ScaleSixteens(samples, scaled_.data(), 2 * frames, gain_);
#endif
  for (; i < 2 * frames; ++i) {
    // Rounded to nearest by truncating a value made positive: a loop the
    // compiler keeps in vector registers.
    float v = samples[i] * gain_ + 32768.5f;
    v = std::min(std::max(v, 0.0f), 65535.0f);
    scaled_[i] = static_cast<int16_t>(static_cast<int32_t>(v) - 32768);
  }
  inner_.OnAudio(scaled_.data(), frames, rate_hz);
}

}  // namespace vk
