// Periods, notes and the vibrato wave of the replay.
#pragma once

#include <array>
#include <cstdint>

namespace show {

inline constexpr int kFinetunes = 16;  // 0..7, then 8..15 standing for -8..-1
inline constexpr int kNotes = 36;      // C-1 .. B-3
inline constexpr int kHighestNote = kNotes - 1;

// The ProTracker period table with finetune, row for row, note 0 (the lowest) first.
// clang-format off
inline constexpr uint16_t PeriodTable[kFinetunes][kNotes] = {
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},  // finetune 0
    {850, 802, 757, 715, 674, 637, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337, 318, 300, 284, 268, 253, 239, 225, 213, 201, 189, 179, 169, 159, 150, 142, 134, 126, 119, 113},  // finetune 1
    {844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335, 316, 298, 282, 266, 251, 237, 224, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118, 112},  // finetune 2
    {838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332, 314, 296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118, 111},  // finetune 3
    {832, 785, 741, 699, 660, 623, 588, 555, 524, 495, 467, 441, 416, 392, 370, 350, 330, 312, 294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 124, 117, 110},  // finetune 4
    {826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328, 309, 292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116, 109},  // finetune 5
    {820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325, 307, 290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115, 109},  // finetune 6
    {814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323, 305, 288, 272, 256, 242, 228, 216, 204, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114, 108},  // finetune 7
    {907, 856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120},  // finetune -8
    {900, 850, 802, 757, 715, 675, 636, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337, 318, 300, 284, 268, 253, 238, 225, 212, 200, 189, 179, 169, 159, 150, 142, 134, 126, 119},  // finetune -7
    {894, 844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335, 316, 298, 282, 266, 251, 237, 223, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118},  // finetune -6
    {887, 838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332, 314, 296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118},  // finetune -5
    {881, 832, 785, 741, 699, 660, 623, 588, 555, 524, 494, 467, 441, 416, 392, 370, 350, 330, 312, 294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 123, 117},  // finetune -4
    {875, 826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328, 309, 292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116},  // finetune -3
    {868, 820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325, 307, 290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115},  // finetune -2
    {862, 814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323, 305, 288, 272, 256, 242, 228, 216, 203, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114},  // finetune -1
};
// clang-format on

// Finetune 0's lowest note, 856: the last period PeriodToNote covers.
inline constexpr uint16_t kHighestCellPeriod = PeriodTable[0][0];

// round(255 * sin(pi * i / 32)): half a sine wave, walked by the vibrato.
inline constexpr uint8_t VibratoTable[32] = {0,   25,  50,  74,  98,  120, 142, 162, 180, 197, 212,
                                             225, 236, 244, 250, 254, 255, 254, 250, 244, 236, 225,
                                             212, 197, 180, 162, 142, 120, 98,  74,  50,  25};

// Entry p holds 2 * n, n the highest note whose finetune-0 period is not
// below p: a period between two notes maps to the lower-pitched of the two.
inline constexpr std::array<uint8_t, kHighestCellPeriod + 1> PeriodToNote = [] {
  std::array<uint8_t, kHighestCellPeriod + 1> table{};
  for (int p = 0; p <= kHighestCellPeriod; ++p) {
    int n = 0;
    while (n < kHighestNote && PeriodTable[0][n + 1] >= p) ++n;
    table[p] = static_cast<uint8_t>(2 * n);
  }
  return table;
}();

// ProTracker's search: the first note of `row` whose period is at or below
// `period`; the highest note when none is.
inline int NoteAtOrBelow(const uint16_t (&row)[kNotes], uint16_t period) {
  for (int n = 0; n < kNotes; ++n)
    if (row[n] <= period) return n;
  return kHighestNote;
}

// The note of a period. Periods above 856 have no PeriodToNote entry; they
// arise from the lowest notes of negative finetunes (and from hostile cells)
// and are taken as note 0, the lowest, which is what the table's own rule
// gives for them.
inline int NoteOfPeriod(uint16_t period) {
  return period > kHighestCellPeriod ? 0 : PeriodToNote[period] / 2;
}

}  // namespace show
