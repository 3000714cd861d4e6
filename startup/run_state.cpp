#include "startup/run_state.h"

#include <cstring>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "effects/track.h"
#include "effects/track_curve.h"
#include "effects/tunnel.h"
#include "gfx/line.h"
#include "gfx/noise.h"
#include "gfx/screen.h"
#include "gfx/shade.h"
#include "gfx/text.h"
#include "morph/morph_data.h"
#include "music/clocks.h"
#include "music/gus.h"
#include "music/replay.h"
#include "music/song_end.h"
#include "music/timer.h"
#include "startup/program_entry.h"
#include "startup/running_order.h"

namespace show {

namespace {

// The records the module player changes: the music's and the dialogue's.
auto PlayerRecords() {
  return std::tie(clocks, gus, replay, timer, musicTrace, songEnd, dialogue);
}

// Every record a run changes, in one list for the reset, the save and the restore.
auto Records() {
  return std::tuple_cat(PlayerRecords(), std::tie(line, noise, text, tunnel, track, trackCurve,
                                                  screen, shade, MorphData, runningOrder));
}

template <typename Tuple>
void Construct(const Tuple& records) {
  std::apply([](auto&... record) { (std::construct_at(&record), ...); }, records);
}

template <typename Tuple>
struct ValuesOf;
template <typename... T>
struct ValuesOf<std::tuple<T&...>> {
  using type = std::tuple<T...>;
  // A saved run holds plain values: copying one copies its bytes.
  static_assert((std::is_trivially_copyable_v<T> && ...));
};
using RecordValues = ValuesOf<decltype(Records())>::type;

// Record by record, as bytes: the big ones refuse assignment, which would
// build them on the stack first.
template <typename To, typename From, size_t... I>
void CopyRecords(To&& to, const From& from, std::index_sequence<I...>) {
  (std::memcpy(static_cast<void*>(&std::get<I>(to)), &std::get<I>(from), sizeof std::get<I>(from)),
   ...);
}
template <typename To, typename From>
void CopyRecords(To&& to, const From& from) {
  CopyRecords(to, from, std::make_index_sequence<std::tuple_size_v<RecordValues>>{});
}

}  // namespace

struct RunStateCopy {
  RecordValues values;
};

// In place: assigning {} would build the big values (the screen's buffers,
// the morph's meshes) on the stack first.
void ResetRunState() {
  Construct(Records());
}

void ResetPlayerState() {
  Construct(PlayerRecords());
}

std::shared_ptr<const RunStateCopy> SaveRunState() {
  auto copy = std::make_shared<RunStateCopy>();  // built on the heap, not the stack
  CopyRecords(copy->values, Records());
  return copy;
}

void RestoreRunState(const RunStateCopy& copy) {
  CopyRecords(Records(), copy.values);
}

}  // namespace show
