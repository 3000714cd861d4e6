#include "frontend/outputs/flac_writer.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

namespace vk {

namespace {

constexpr int kBitsPerSample = 16;
constexpr int kPartitionOrder = 4;         // 16 partitions of a whole block
constexpr int kLongestRiceParameter = 14;  // 15 is the escape code
constexpr size_t kStreamInfoAt = 8;        // after "fLaC" and the block header
constexpr size_t kStreamInfoBytes = 34;

// The frame header's CRC-8 (polynomial x^8 + x^2 + x + 1) and the frame's
// CRC-16 (x^16 + x^15 + x^2 + 1), both from 0, most significant bit first.
constexpr std::array<uint8_t, 256> kCrc8 = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    uint8_t c = static_cast<uint8_t>(i);
    for (int b = 0; b < 8; ++b) c = static_cast<uint8_t>((c & 0x80) ? (c << 1) ^ 0x07 : c << 1);
    t[i] = c;
  }
  return t;
}();
// kCrc16[k][i]: what byte i followed by k zero bytes does to a CRC of 0,
// so that eight bytes fold in at once (the CRC is linear in its bytes).
constexpr std::array<std::array<uint16_t, 256>, 8> kCrc16 = [] {
  std::array<std::array<uint16_t, 256>, 8> t{};
  for (int i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i << 8);
    for (int b = 0; b < 8; ++b)
      c = static_cast<uint16_t>((c & 0x8000) ? (c << 1) ^ 0x8005 : c << 1);
    t[0][i] = c;
  }
  for (int k = 1; k < 8; ++k)
    for (int i = 0; i < 256; ++i)
      t[k][i] = static_cast<uint16_t>(t[k - 1][i] << 8 ^ t[0][t[k - 1][i] >> 8]);
  return t;
}();

uint16_t Crc16(const uint8_t* p, size_t n) {
  uint16_t crc = 0;
  for (; n >= 8; n -= 8, p += 8)
    crc = static_cast<uint16_t>(kCrc16[7][(crc >> 8) ^ p[0]] ^ kCrc16[6][(crc & 0xFF) ^ p[1]] ^
                                kCrc16[5][p[2]] ^ kCrc16[4][p[3]] ^ kCrc16[3][p[4]] ^
                                kCrc16[2][p[5]] ^ kCrc16[1][p[6]] ^ kCrc16[0][p[7]]);
  for (; n > 0; --n, ++p) crc = static_cast<uint16_t>(crc << 8 ^ kCrc16[0][(crc >> 8) ^ *p]);
  return crc;
}

// Bits, most significant first, into bytes: whole values at a time through
// a 64-bit accumulator, out four bytes at a time into `out` from its start
// (grown when it must be, never shrunk: a frame's room is made once);
// ToByte pads to a byte and puts out everything held.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  const uint8_t* data() const { return out_.data(); }
  size_t size() const { return size_; }
  // The low `bits` bits of `value`.
  void Put(uint64_t value, int bits) {
    if (bits > 32) {
      Put(value >> 32, bits - 32);
      bits = 32;
    }
    acc_ = acc_ << bits | (value & ((uint64_t{1} << bits) - 1));
    fill_ += bits;  // below 32 before, so below 64 now: every bit not yet out is held
    if (fill_ >= 32) {
      fill_ -= 32;
      const auto word = static_cast<uint32_t>(acc_ >> fill_);
      if (size_ + 4 > out_.size()) out_.resize(2 * out_.size() + 64);
      for (int shift = 24; shift >= 0; shift -= 8)
        out_[size_++] = static_cast<uint8_t>(word >> shift);
    }
  }
  void PutSigned(int64_t value, int bits) { Put(static_cast<uint64_t>(value), bits); }
  // q zeros, a one, then the low k bits of u.
  void PutRice(uint32_t u, int k) {
    uint32_t q = u >> k;
    const uint32_t low = u & ((1u << k) - 1);
    if (q + 1 + static_cast<uint32_t>(k) <= 32)
      return Put(uint64_t{1} << k | low, static_cast<int>(q) + 1 + k);
    for (; q >= 32; q -= 32) Put(0, 32);
    Put(1, static_cast<int>(q) + 1);
    if (k > 0) Put(low, k);
  }
  void ToByte() {
    if (fill_ % 8 != 0) Put(0, 8 - fill_ % 8);
    for (; fill_ > 0; fill_ -= 8) {
      if (size_ == out_.size()) out_.resize(2 * out_.size() + 64);
      out_[size_++] = static_cast<uint8_t>(acc_ >> (fill_ - 8));
    }
  }

 private:
  std::vector<uint8_t>& out_;
  size_t size_ = 0;
  uint64_t acc_ = 0;
  int fill_ = 0;
};

uint32_t ZigZag(int32_t r) {
  return r >= 0 ? static_cast<uint32_t>(r) << 1 : (static_cast<uint32_t>(-(r + 1)) << 1) | 1;
}

// Bits the Rice code with parameter k takes for these values.
uint64_t RiceBits(const uint32_t* u, size_t n, int k) {
  uint64_t bits = 0;
  for (size_t i = 0; i < n; ++i) bits += (u[i] >> k) + 1 + k;
  return bits;
}

int BestRiceParameter(const uint32_t* u, size_t n, uint64_t& bits) {
  uint64_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += u[i];
  // Near log2 of the mean; the neighbours are tried too.
  int k = 0;
  while (k < kLongestRiceParameter && (uint64_t{n} << (k + 1)) < sum) ++k;
  int best = k;
  bits = RiceBits(u, n, k);
  for (int t : {k - 1, k + 1}) {
    if (t < 0 || t > kLongestRiceParameter) continue;
    const uint64_t b = RiceBits(u, n, t);
    if (b < bits) {
      bits = b;
      best = t;
    }
  }
  return best;
}

// One channel's subframe: constant, fixed order 2 or verbatim.
void WriteSubframe(BitWriter& w, const int32_t* x, uint32_t n) {
  if (std::all_of(x, x + n, [x](int32_t v) { return v == x[0]; })) {
    w.Put(0b00000000, 8);  // pad, type 000000 (constant), no wasted bits
    w.PutSigned(x[0], kBitsPerSample);
    return;
  }
  constexpr uint32_t kOrder = 2;
  const int partitions = n % (1u << kPartitionOrder) == 0 && n >= 64 ? 1 << kPartitionOrder : 1;
  std::vector<uint32_t> u(n > kOrder ? n - kOrder : 0);
  for (uint32_t i = kOrder; i < n; ++i) u[i - kOrder] = ZigZag(x[i] - 2 * x[i - 1] + x[i - 2]);
  // Partition 0 is short by the warm-up samples.
  const uint32_t per = n / static_cast<uint32_t>(partitions);
  std::vector<int> k(static_cast<size_t>(partitions));
  uint64_t coded = 2 + 4 + kOrder * kBitsPerSample;
  size_t at = 0;
  for (int p = 0; p < partitions && n > kOrder; ++p) {
    const size_t count = p == 0 ? per - kOrder : per;
    uint64_t bits = 0;
    k[static_cast<size_t>(p)] = BestRiceParameter(u.data() + at, count, bits);
    coded += 4 + bits;
    at += count;
  }
  if (n <= kOrder || coded >= uint64_t{n} * kBitsPerSample) {
    w.Put(0b00000010, 8);  // type 000001: verbatim
    for (uint32_t i = 0; i < n; ++i) w.PutSigned(x[i], kBitsPerSample);
    return;
  }
  w.Put(0b00010100, 8);  // type 001010: fixed, order 2
  for (uint32_t i = 0; i < kOrder; ++i) w.PutSigned(x[i], kBitsPerSample);
  w.Put(0b00, 2);  // Rice coding with 4-bit parameters
  w.Put(partitions == 1 ? 0 : kPartitionOrder, 4);
  at = 0;
  for (int p = 0; p < partitions; ++p) {
    const size_t count = p == 0 ? per - kOrder : per;
    w.Put(static_cast<uint64_t>(k[static_cast<size_t>(p)]), 4);
    for (size_t i = 0; i < count; ++i) w.PutRice(u[at + i], k[static_cast<size_t>(p)]);
    at += count;
  }
}

// The frame number as FLAC writes it: UTF-8's form of a 31-bit value.
void PutFrameNumber(BitWriter& w, uint64_t n) {
  if (n < 0x80) return w.Put(n, 8);
  int extra = 1;
  while (extra < 5 && n >= (uint64_t{1} << (5 * extra + 6))) ++extra;
  const uint64_t lead = (0xFF00u >> (extra + 1)) & 0xFF;  // extra + 1 ones, then a zero
  w.Put(lead | (n >> (6 * extra)), 8);
  for (int i = extra - 1; i >= 0; --i) w.Put(0x80 | ((n >> (6 * i)) & 0x3F), 8);
}

uint8_t SampleRateCode(uint32_t rate_hz) {
  switch (rate_hz) {
    case 44'100:
      return 0b1001;
    case 48'000:
      return 0b1010;
    default:
      return 0b0000;  // as the stream info says
  }
}

void StreamInfo(uint8_t (&out)[kStreamInfoBytes], uint32_t rate_hz, uint64_t samples) {
  std::vector<uint8_t> bytes;
  BitWriter w(bytes);
  w.Put(FlacWriter::kBlockFrames, 16);  // the smallest block (the last may be shorter)
  w.Put(FlacWriter::kBlockFrames, 16);
  w.Put(0, 24);  // frame sizes: not known
  w.Put(0, 24);
  w.Put(rate_hz, 20);
  w.Put(2 - 1, 3);
  w.Put(kBitsPerSample - 1, 5);
  w.Put(samples, 36);
  for (int i = 0; i < 16; ++i) w.Put(0, 8);  // MD5: not computed
  w.ToByte();
  std::copy_n(w.data(), w.size(), out);  // kStreamInfoBytes
}

}  // namespace

FlacWriter::FlacWriter(OutputFile& file, uint32_t rate_hz) : file_(file), rate_hz_(rate_hz) {
  uint8_t header[kStreamInfoAt + kStreamInfoBytes] = {
      'f', 'L', 'a', 'C', 0x80, 0, 0, kStreamInfoBytes};  // last block, STREAMINFO
  uint8_t info[kStreamInfoBytes];
  StreamInfo(info, rate_hz, 0);
  std::copy(std::begin(info), std::end(info), header + kStreamInfoAt);
  file_.Append(header, sizeof header);
  file_.EndHeader();
  bytes_ = sizeof header;
  pending_.reserve(2 * kBlockFrames);
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
  // A few coders, each a frame at a time, which write them in turn: what
  // is held back until a song's loudness is known comes all at once.
  const unsigned coders = std::clamp(std::thread::hardware_concurrency(), 2u, 4u) - 1;
  try {
    for (unsigned i = 0; i < coders; ++i) coders_.emplace_back(&FlacWriter::Code, this);
  } catch (const std::system_error&) {
    // Fewer threads, or none: then each frame is coded as it fills.
  }
#endif
}

FlacWriter::~FlacWriter() {
  try {
    Settle();
  } catch (const HostError&) {
  }
}

// Blocks wait for a coder at most this many deep (a few hundred KB).
constexpr size_t kMostBlocksWaiting = 32;

void FlacWriter::Add(const int16_t* interleaved, size_t frames) {
  while (frames > 0) {
    const size_t take = std::min<size_t>(frames, kBlockFrames - pending_.size() / 2);
    pending_.insert(pending_.end(), interleaved, interleaved + 2 * take);
    interleaved += 2 * take;
    frames -= take;
    if (pending_.size() == 2 * kBlockFrames) {
      if (!coders_.empty()) {
        std::vector<int16_t> block;
        block.reserve(2 * kBlockFrames);
        std::swap(block, pending_);
        Hand(std::move(block));
      } else {
        WriteFrame(pending_.data(), kBlockFrames);
        pending_.clear();
      }
    }
  }
}

void FlacWriter::Hand(std::vector<int16_t> block) {
  std::unique_lock lock(mutex_);
  turned_.wait(lock, [this] { return frame_number_ - turn_ < kMostBlocksWaiting || failure_; });
  if (failure_) {
    lock.unlock();
    return Throw();
  }
  blocks_.push_back({std::move(block), frame_number_++});
  lock.unlock();
  wake_.notify_one();
}

void FlacWriter::Code() {
  std::vector<uint8_t> bits;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return !blocks_.empty() || closing_; });
    if (blocks_.empty()) return;
    const Block block = std::move(blocks_.front());
    blocks_.pop_front();
    lock.unlock();
    CodeFrame(bits, block.samples.data(), kBlockFrames, block.number);
    lock.lock();
    turned_.wait(lock, [this, &block] { return turn_ == block.number; });
    lock.unlock();  // the file is this coder's until the turn passes
    try {
      PutFrame(bits, kBlockFrames);  // after a failed write the file takes nothing more
    } catch (const HostError&) {
      lock.lock();
      failure_ = std::current_exception();
      lock.unlock();
    }
    lock.lock();
    ++turn_;
    turned_.notify_all();
  }
}

void FlacWriter::Settle() {
  if (!coders_.empty()) {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : coders_) t.join();
    coders_.clear();
  }
  Throw();
}

void FlacWriter::Throw() {
  std::exception_ptr failure;
  {
    std::lock_guard lock(mutex_);
    failure = std::exchange(failure_, nullptr);
  }
  if (failure) std::rethrow_exception(failure);
}

void FlacWriter::WriteFrame(const int16_t* interleaved, uint32_t frames) {
  CodeFrame(bits_, interleaved, frames, frame_number_++);
  PutFrame(bits_, frames);
}

void FlacWriter::CodeFrame(std::vector<uint8_t>& bits, const int16_t* interleaved, uint32_t frames,
                           uint64_t number) const {
  BitWriter w(bits);
  const bool whole = frames == kBlockFrames;
  w.Put(0xFFF8, 16);                  // sync, reserved, fixed block size
  w.Put(whole ? 0b1100 : 0b0111, 4);  // 4096, or a 16-bit size after the number
  w.Put(SampleRateCode(rate_hz_), 4);
  w.Put(0b0001, 4);  // two channels, left and right
  w.Put(0b100, 3);   // 16 bits a sample
  w.Put(0, 1);
  PutFrameNumber(w, number);
  if (!whole) w.Put(frames - 1, 16);
  w.ToByte();  // the header is whole bytes: this only puts them out
  uint8_t crc8 = 0;
  for (size_t i = 0; i < w.size(); ++i) crc8 = kCrc8[crc8 ^ w.data()[i]];
  w.Put(crc8, 8);
  std::vector<int32_t> channel(frames);
  for (int c = 0; c < 2; ++c) {
    for (uint32_t i = 0; i < frames; ++i) channel[i] = interleaved[2 * i + c];
    WriteSubframe(w, channel.data(), frames);
  }
  w.ToByte();
  w.Put(Crc16(w.data(), w.size()), 16);
  w.ToByte();
  bits.resize(w.size());
}

void FlacWriter::PutFrame(const std::vector<uint8_t>& bits, uint32_t frames) {
  file_.Append(bits.data(), bits.size());
  file_.EndUnit();
  bytes_ += bits.size();
  samples_ += frames;
  frame_ends_.emplace_back(bytes_, samples_);
}

void FlacWriter::Complete() {
  // A write that failed in the thread leaves the file as the failure did
  // (whole frames); the stream's length is still put right, then it is said.
  std::exception_ptr failure;
  try {
    Settle();
  } catch (const HostError&) {
    failure = std::current_exception();
  }
  if (!pending_.empty()) {
    WriteFrame(pending_.data(), static_cast<uint32_t>(pending_.size() / 2));
    pending_.clear();
  }
  file_.Flush();
  // The sound frames of every FLAC frame that reached the file whole.
  uint64_t held = 0;
  for (const auto& [end, samples] : frame_ends_)
    if (end <= file_.written()) held = samples;
  uint8_t info[kStreamInfoBytes];
  StreamInfo(info, rate_hz_, held);
  file_.Overwrite(kStreamInfoAt, info, sizeof info);
  file_.Commit();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vk
