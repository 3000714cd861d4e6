// --flac: the FLAC stream decodes to exactly the samples given. The decoder
// here reads what the format description says of the parts the writer uses
// (stream info, frame headers with their CRC-8, constant, verbatim and
// fixed subframes with partitioned Rice residuals, the frame's CRC-16).
#include "frontend/outputs/flac_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "tests/support/run_files.h"

namespace {

// Decodes a FLAC file bit by bit and compares the result with the samples that were given to the
// writer. BitReader takes bits from the file's bytes, Decode walks the stream info and then the
// frames with it, and Crc8 and Crc16 recompute the checksums over those same bytes. Decode learns
// where a frame ends only by decoding it, so one field read at the wrong width shifts all that
// follows. The test makes its samples, adds them in uneven pieces, completes the stream, and only
// then reads the file back.
class BitReader {
 public:
  BitReader(const std::string& s, size_t at) : s_(s), bit_(8 * at) {}
  // Most significant bit first. A read past the end throws from at(), so a truncated stream cannot
  // yield made-up bits.
  uint64_t Get(int bits) {
    uint64_t v = 0;
    for (int i = 0; i < bits; ++i, ++bit_)
      v = v << 1 | ((static_cast<uint8_t>(s_.at(bit_ / 8)) >> (7 - bit_ % 8)) & 1);
    return v;
  }
  int64_t GetSigned(int bits) {
    const uint64_t v = Get(bits);
    // Moves the value's sign bit up to bit 63, then shifts back arithmetically to copy it down:
    // 0xFFFE in 16 bits gives -2. `bits` must be 1 to 64.
    return static_cast<int64_t>(v << (64 - bits)) >> (64 - bits);
  }
  void ToByte() { bit_ = (bit_ + 7) / 8 * 8; }
  size_t byte() const { return bit_ / 8; }
  bool done() const { return bit_ / 8 >= s_.size(); }

 private:
  const std::string& s_;
  size_t bit_;
};

uint16_t Crc16(const std::string& s, size_t from, size_t to) {
  uint16_t crc = 0;
  for (size_t i = from; i < to; ++i) {
    crc ^= static_cast<uint16_t>(static_cast<uint8_t>(s[i]) << 8);
    for (int b = 0; b < 8; ++b)
      crc = static_cast<uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x8005 : crc << 1);
  }
  return crc;
}

uint8_t Crc8(const std::string& s, size_t from, size_t to) {
  uint8_t crc = 0;
  for (size_t i = from; i < to; ++i) {
    crc ^= static_cast<uint8_t>(s[i]);
    for (int b = 0; b < 8; ++b) crc = static_cast<uint8_t>(crc & 0x80 ? crc << 1 ^ 0x07 : crc << 1);
  }
  return crc;
}

// The interleaved samples of the stream, and its stream info's count.
std::vector<int16_t> Decode(const std::string& flac, uint64_t& counted, uint32_t& rate) {
  // EXPECT rather than ASSERT, as gtest's ASSERT macros need a function that returns void;
  // decoding goes on after a mismatch.
  EXPECT_EQ(flac.substr(0, 4), "fLaC");
  BitReader info(flac, 8);
  info.Get(16 + 16 + 24 + 24);
  rate = static_cast<uint32_t>(info.Get(20));
  EXPECT_EQ(info.Get(3), 1u);   // two channels
  EXPECT_EQ(info.Get(5), 15u);  // 16 bits
  counted = info.Get(36);
  std::vector<int16_t> out;
  // The marker and block header take 8 bytes and the stream info 34, so the first frame must start
  // at byte 42.
  size_t at = 8 + 34;
  while (at < flac.size()) {
    BitReader r(flac, at);
    EXPECT_EQ(r.Get(16), 0xFFF8u);
    const uint64_t size_code = r.Get(4);
    r.Get(4 + 4 + 3 + 1);
    const uint64_t first = r.Get(8);  // the frame number, UTF-8's way
    // Each one bit after the top one announces a further byte. Frame 128 is C2 80: mask 0x40 is
    // set, so one byte is skipped, and 0x20 is clear, which ends the loop.
    for (uint64_t mask = 0x40; (first & 0x80) && (first & mask); mask >>= 1) r.Get(8);
    const uint32_t n = size_code == 0b1100 ? 4096 : static_cast<uint32_t>(r.Get(16) + 1);
    const size_t header_end = r.byte();
    EXPECT_EQ(r.Get(8), Crc8(flac, at, header_end));
    std::vector<int32_t> channels[2];
    for (auto& x : channels) {
      r.Get(1);
      const uint64_t type = r.Get(6);
      r.Get(1);
      if (type == 0) {
        x.assign(n, static_cast<int32_t>(r.GetSigned(16)));
      } else if (type == 1) {
        for (uint32_t i = 0; i < n; ++i) x.push_back(static_cast<int32_t>(r.GetSigned(16)));
      } else {
        EXPECT_EQ(type, 0b001010u);  // fixed, order 2
        for (int i = 0; i < 2; ++i) x.push_back(static_cast<int32_t>(r.GetSigned(16)));
        EXPECT_EQ(r.Get(2), 0u);
        const int order = static_cast<int>(r.Get(4));
        for (int p = 0; p < (1 << order); ++p) {
          const int k = static_cast<int>(r.Get(4));
          // The two samples stored ahead of the residuals come out of the first partition: 4096
          // samples at order 3 make 512 a partition, but 510 in the first.
          const uint32_t count = (n >> order) - (p == 0 ? 2 : 0);
          for (uint32_t i = 0; i < count; ++i) {
            uint32_t q = 0;
            while (r.Get(1) == 0) ++q;
            const uint32_t u = q << k | static_cast<uint32_t>(r.Get(k));
            // Odd codes are negative: q = 2, k = 3 and low bits 5 give u = 21, a residual of -11.
            const int32_t residual =
                (u & 1) ? -static_cast<int32_t>(u >> 1) - 1 : static_cast<int32_t>(u >> 1);
            const size_t m = x.size();
            // The residual corrects a straight line through the last two samples: after 10 and 13,
            // a residual of 1 gives 17.
            x.push_back(residual + 2 * x[m - 1] - x[m - 2]);
          }
        }
      }
    }
    r.ToByte();
    const size_t crc_at = r.byte();
    EXPECT_EQ(r.Get(16), Crc16(flac, at, crc_at));
    for (uint32_t i = 0; i < n; ++i)
      for (const auto& x : channels) out.push_back(static_cast<int16_t>(x.at(i)));
    at = r.byte();
  }
  return out;
}

// Silence, a sine, noise at full scale, the extremes, in 131 frames of 4096
// (frame numbers past 127 take two bytes) and a short last one, handed over
// in pieces of every size.
TEST(FlacWriter, TheStreamDecodesToExactlyTheSamplesGiven) {
  std::vector<int16_t> samples;
  uint32_t seed = 7;
  for (int i = 0; i < 131 * 4096 + 1000; ++i) {
    const int part = i / 50'000;
    int16_t left = 0, right = 0;
    if (part % 4 == 1) {
      left = static_cast<int16_t>(std::lround(20000 * std::sin(2 * std::numbers::pi * i / 97.3)));
      right = static_cast<int16_t>(-left / 3);
    } else if (part % 4 == 2) {
      left = static_cast<int16_t>((seed = seed * 1103515245u + 12345u) >> 16);
      right = static_cast<int16_t>((seed = seed * 1103515245u + 12345u) >> 16);
    } else if (part % 4 == 3) {
      left = (i & 1) ? 32767 : -32768;
      right = 5;
    }
    samples.push_back(left);
    samples.push_back(right);
  }
  const std::string path = ::testing::TempDir() + "/vk_flac_test.flac";
  {
    vk::OutputFile file(path, vk::OutputFile::Kind::kStream);
    vk::FlacWriter flac(file, 44'100);
    size_t at = 0, piece = 1;
    while (at < samples.size() / 2) {
      const size_t n = std::min(piece, samples.size() / 2 - at);
      flac.Add(samples.data() + 2 * at, n);
      at += n;
      // Gives 1, 4, 13, 40 and so on, from 1 to 9001 and never 0, so the loop advances and some
      // pieces span several frames.
      piece = piece * 3 % 9001 + 1;
    }
    flac.Complete();
  }
  const std::string flac = vk_test::ReadAll(path);
  uint64_t counted = 0;
  uint32_t rate = 0;
  const std::vector<int16_t> decoded = Decode(flac, counted, rate);
  EXPECT_EQ(rate, 44'100u);
  EXPECT_EQ(counted, samples.size() / 2);
  EXPECT_EQ(decoded, samples);
  EXPECT_LT(flac.size(), samples.size() * 2);  // smaller than the WAV's data
  std::filesystem::remove(path);
}

}  // namespace
