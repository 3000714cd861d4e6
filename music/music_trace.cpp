// The music trace: the song position and every channel after each module tick.
#include "music/replay.h"
#include "music/timer.h"
#include "platform/pc.h"
#include "platform/pc_study.h"

namespace show {

MusicTraceState musicTrace;

namespace {

// f: the card's frequency control, the voice's step per output sample times 1024.
constexpr const char* kChannelColumns[kMaxChannels][4] = {
    {"p0", "v0", "s0", "f0_x1024"}, {"p1", "v1", "s1", "f1_x1024"}, {"p2", "v2", "s2", "f2_x1024"},
    {"p3", "v3", "s3", "f3_x1024"}, {"p4", "v4", "s4", "f4_x1024"}, {"p5", "v5", "s5", "f5_x1024"},
    {"p6", "v6", "s6", "f6_x1024"}, {"p7", "v7", "s7", "f7_x1024"}};

}  // namespace

void StartMusicTrace() {
  musicTrace.MusicTraceOn = pc::HostWantsTrace("music");
  musicTrace.TracedTicks = 0;
}

void WriteMusicTraceRow() {
  vk::TraceField fields[7 + 4 * kMaxChannels] = {
      {"tick", musicTrace.TracedTicks++},
      {"order", replay.PlayingOrder},
      {"pattern", replay.OrderList[replay.PlayingOrder % kOrderEntries]},
      {"row", replay.PlayingRow},
      {"tickinrow",
       replay.Speed - replay.TickCountdown},  // Fxx sets both, so this holds on its row too
      {"speed", replay.Speed},
      {"rate_hz", timer.TempoRate},
  };
  size_t n = 7;
  for (uint16_t c = 0; c < replay.ChannelCount; ++c) {
    const ChannelState& ch = replay.Channels[c];
    fields[n++] = {kChannelColumns[c][0], ch.Period};
    fields[n++] = {kChannelColumns[c][1], ch.Volume};
    fields[n++] = {kChannelColumns[c][2], ch.Sample};
    fields[n++] = {kChannelColumns[c][3], ch.Frequency};
  }
  pc::TraceRow("music", fields, n);
}

}  // namespace show
