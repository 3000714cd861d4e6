// The flight along the wireframe track: lines, text and noise go into a trail
// buffer that fades a little after every frame; the screen shows a blurred
// copy of it, so everything leaves glowing trails.
#pragma once

#include <array>
#include <cstdint>

namespace show {

struct TrackState {
  // The camera's curve index; not reset when the part starts, advanced before
  // use, so the first frame of the show puts the camera at index 1.
  uint16_t TrackPosition = 0;
};
extern TrackState track;

inline constexpr uint8_t RailColour = 55;
inline constexpr uint8_t TieColour = 60;
inline constexpr uint8_t PostColour = 50;

// The trail's fade, 10/13 a frame rounded down: a rail pixel of 55 goes dark
// after 12 frames. Every value the part draws is below 64.
inline constexpr int kFadeLevels = 64;
constexpr std::array<uint8_t, kFadeLevels> MakeFadeTable() {
  std::array<uint8_t, kFadeLevels> t{};
  for (int i = 0; i < kFadeLevels; ++i) t[i] = static_cast<uint8_t>(10 * i / 13);
  return t;
}
inline constexpr std::array<uint8_t, kFadeLevels> FadeTable = MakeFadeTable();

// Steps of one frame, in the order TrackFrame takes them.
// The rails between visible points, and every fourth section's tie and
// supports, seen from the camera at TrackPosition, into WorkBuffer0.
void DrawTrack();
// Each pixel of rows 1..198 of WorkBuffer2 becomes the mean of its four
// neighbours in WorkBuffer0 (itself left out).
void BlurTrail();
// Every byte of WorkBuffer0's frame through FadeTable.
void FadeTrail();

// The frame routine of the flight; ends at the part's end row or on Esc,
// tested after each frame is shown.
void TrackFrame();

}  // namespace show
