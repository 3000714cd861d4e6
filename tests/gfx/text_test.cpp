// The text overlay: font layout, scaling steps, wrapping, the scripts' windows.
#include "gfx/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "gfx/screen.h"
#include "music/clocks.h"
#include "platform/machine.h"

namespace {

using show::FontBitmap;
using show::kFontPitch;

// The cell's corner comes from GlyphOffsets; row and column then step within the sheet. The code
// must not lie below kFirstGlyph, since the difference indexes the table unchecked.
uint8_t GlyphPixel(char c, int row, int column) {
  return FontBitmap[show::GlyphOffsets[c - show::kFirstGlyph] + row * kFontPitch + column];
}

// Each test draws into a freshly built show::screen and reads the pixels back. show::text and
// show::clocks are not rebuilt, so a test has to set the steps, script or clock it depends on.
class Text : public ::testing::Test {
 protected:
  void SetUp() override {
    vk::BindMachine(&machine_);
    // Rebuilding the screen in place replaces its members, so FrameBuffer has to be pointed at
    // WorkBuffer1 after this, not before.
    std::construct_at(&show::screen);
    frame_ = &show::screen.WorkBuffer1;
    show::screen.FrameBuffer = frame_;
  }
  // Both steps are 8.8 source pixels per screen pixel, so a larger step draws smaller text: 128
  // doubles a glyph, 256 keeps its size. The position is a buffer offset, row * 320 + column.
  void Draw(uint16_t step, uint16_t position, const char* text) {
    show::text.TextStepX = show::text.TextStepY = step;
    show::DrawTextScaled(position, text);
  }
  uint8_t At(int x, int y) const { return (*frame_)[static_cast<size_t>(y * 320 + x)]; }
  // The leftmost inked column of screen row y, or -1.
  int FirstInk(int y) const {
    for (int x = 0; x < 320; ++x)
      if (At(x, y) != 0) return x;
    return -1;
  }
  int InkCount(int from = 0, int to = show::kWorkBufferBytes) const {
    return static_cast<int>(
        std::count_if(frame_->begin() + from, frame_->begin() + to, [](uint8_t v) { return v; }));
  }

  vk::Machine machine_;
  show::WorkBuffer* frame_ = nullptr;
};

TEST(Wobble, TheTablesFollowTheirFormulaAtTheTellingEntries) {
  struct Case {
    int i;
    uint16_t x, y;
  };
  for (const Case c : {Case{0, 256, 406}, Case{1, 304, 395}, Case{5, 395, 242}, Case{9, 274, 125},
                       Case{14, 134, 250}, Case{75, 256, 256}}) {
    EXPECT_EQ(show::WobbleStepX[c.i], c.x) << c.i;
    EXPECT_EQ(show::WobbleStepY[c.i], c.y) << c.i;
  }
}

TEST(Font, GlyphsSitInTheirCells) {
  struct Case {
    int code;
    int x, y;
  };
  // Cells are 13 pixels apart, 21 to a sheet row: Q, the 17th, sits at 16 * 13 = 208 and the last
  // begins at 260. Codes 3Ah and 3Bh share one cell.
  for (const Case c :
       {Case{'A', 0, 0}, Case{'Q', 208, 0}, Case{'4', 221, 0}, Case{'7', 260, 0}, Case{'R', 0, 13},
        Case{'Z', 104, 13}, Case{0x3E, 117, 13}, Case{0x3A, 130, 13}, Case{0x3B, 130, 13},
        Case{0x3C, 143, 13}, Case{0x40, 156, 13}, Case{0x3F, 169, 13}, Case{'1', 182, 13},
        Case{'3', 208, 13}, Case{'8', 221, 13}, Case{'0', 247, 13}, Case{0x3D, 260, 13}}) {
    EXPECT_EQ(show::GlyphOffsets[c.code - 0x30], c.y * 272 + c.x) << c.code;
  }
  EXPECT_EQ(show::FontRowOffsets[11], 11 * 272);
}

TEST(Font, HoldsOnlyItsLevelsWithEveryGlyphInkedAndTheGapsEmpty) {
  ASSERT_EQ(show::kFontBitmapSize, 272u * 25u);
  const int dash = show::GlyphOffsets[0x3D - 0x30];
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 272; ++x) {
      const uint8_t v = FontBitmap[y * 272 + x];
      const bool in_dash = y >= 13 && x >= dash % 272;
      if (y == 12 || x % 13 == 12) {
        EXPECT_EQ(v, 0) << x << "," << y;
      } else if (v == 9) {
        EXPECT_TRUE(in_dash) << x << "," << y;
      } else {
        EXPECT_TRUE(v == 0 || v == 16 || v == 32 || v == 48) << int(v) << " at " << x << "," << y;
      }
    }
  // The dash's faint edges lie above and below its bar.
  int first_row = -1, last_row = -1;
  for (int r = 0; r < 12; ++r)
    for (int s = 0; s < 12; ++s)
      if (GlyphPixel(0x3D, r, s) != 0) {
        if (first_row < 0) first_row = r;
        last_row = r;
      }
  // Without ink both rows would still be -1 and the lookups below would read outside the dash's
  // cell, hence the fatal assertion.
  ASSERT_GE(first_row, 0);
  for (int s = 0; s < 12; ++s) {
    EXPECT_TRUE(GlyphPixel(0x3D, first_row, s) == 0 || GlyphPixel(0x3D, first_row, s) == 9);
    EXPECT_TRUE(GlyphPixel(0x3D, last_row, s) == 0 || GlyphPixel(0x3D, last_row, s) == 9);
  }
  for (int code = 0x30; code <= 0x5A; ++code) {
    int ink = 0;
    for (int r = 0; r < 12; ++r)
      for (int s = 0; s < 12; ++s) ink += GlyphPixel(static_cast<char>(code), r, s) != 0;
    EXPECT_GE(ink, 4) << code;  // the full stop is 2 x 2
  }
}

// What a glyph drawn with its column phase starting at `phase_x` shows at
// (x, y) of its cell: the source pixel its 8.8 phases reach there.
uint8_t Sampled(char c, uint16_t step, uint16_t phase_x, int x, int y) {
  // The integer part of a phase picks the source pixel. At step 128, rows 0 and 1 reach 127 and
  // 255, both source row 0; row 2 reaches 383, source row 1; row 24 reaches 3199, source row 12,
  // which is past the glyph.
  const int r = (127 + step * y) >> 8, s = (phase_x + step * x) >> 8;
  return r < 12 && s < 12 ? GlyphPixel(c, r, s) : 0;
}

TEST_F(Text, AGlyphCovers12By12At256And24By24At128And10By10At306) {
  struct Case {
    uint16_t step;
    int size;
  };
  for (const Case c : {Case{256, 12}, Case{128, 24}, Case{306, 10}}) {
    for (const char glyph : {'K', 'Q', '8'}) {
      frame_->fill(0);
      Draw(c.step, 10 * 320 + 20, std::string(1, glyph).c_str());
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
          const uint8_t want = x < c.size && y < c.size ? Sampled(glyph, c.step, 127, x, y) : 0;
          ASSERT_EQ(At(20 + x, 10 + y), want) << c.step << " " << glyph << " " << x << "," << y;
        }
    }
  }
}

// The next glyph starts where the cell's pixels carried the phase across 13
// columns, and samples its columns from the carried phase.
TEST_F(Text, EachCellTakesTheFewestPixelsCrossingItAndCarriesThePhase) {
  struct Case {
    uint16_t step;
    const char* prefix;
    int advance;
    uint16_t phase;
  };
  // A cell is 13 * 256 = 3328 of phase. At step 306 the first needs 11 pixels, 127 + 11 * 306 =
  // 3493, and carries 165. Each further 11 pixels add 38, so four cells carry 279; the fifth then
  // needs only 10, 279 + 3060 = 3339, and carries 11, for an advance of 44 + 10 = 54.
  for (const Case c : {Case{256, " ", 13, 127}, Case{128, " ", 26, 127}, Case{306, " ", 11, 165},
                       Case{306, "    ", 44, 279}, Case{306, "     ", 54, 11},
                       Case{200, "-", 17, 199}, Case{256, "A", 13, 127}}) {
    frame_->fill(0);
    Draw(c.step, 40 * 320, c.prefix);
    EXPECT_EQ(show::text.TextPhaseX, c.phase) << c.step << " '" << c.prefix << "'";
    frame_->fill(0);
    // This draw starts at phase 127 again, whatever the first left in TextPhaseX, so R meets the
    // same carried phase. With 279 its first pixel already shows source column 1.
    Draw(c.step, 40 * 320, (std::string(c.prefix) + "R").c_str());
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x) {
        ASSERT_EQ(At(c.advance + x, 40 + y), Sampled('R', c.step, c.phase, x, y))
            << c.step << " '" << c.prefix << "' " << x << "," << y;
      }
  }
}

TEST_F(Text, CodesBelowZeroDrawNothing) {
  // Zero here is the character '0': these codes lie below it, '/' by just one, and would index
  // GlyphOffsets with a negative number.
  Draw(256, 1000, " .!-/\x01");
  EXPECT_EQ(InkCount(), 0);
}

TEST_F(Text, OverlaysCombineByOrAndZeroPixelsLeaveThePicture) {
  // Font levels 16, 32 and 48 share no bits with 05h or 40h, so picture and ink stay distinct
  // after the OR. Where two glyphs overlap, equal levels must stay as they are: 16 | 16 is 16,
  // where adding would give 32.
  for (size_t i = 0; i < frame_->size(); ++i)
    (*frame_)[i] = static_cast<uint8_t>(i % 7 == 0 ? 0x05 : 0x40);
  const show::WorkBuffer before = *frame_;
  Draw(256, 50 * 320 + 50, "AB");
  Draw(256, 50 * 320 + 56, "8");  // overlaps both
  for (int y = 48; y < 66; ++y)
    for (int x = 48; x < 80; ++x) {
      uint8_t want = before[y * 320 + x];
      if (y >= 50 && y < 62) {
        const int s = x - 50, t = x - 56;
        if (s >= 0 && s < 12) want |= GlyphPixel('A', y - 50, s);
        if (s >= 13 && s < 25) want |= GlyphPixel('B', y - 50, s - 13);
        if (t >= 0 && t < 12) want |= GlyphPixel('8', y - 50, t);
      }
      EXPECT_EQ(At(x, y), want) << x << "," << y;
    }
}

TEST_F(Text, TextPastTheRightEdgeGoesOnOneRowLower) {
  Draw(256, 0 * 320 + 315, "R");
  for (int r = 0; r < 12; ++r)
    for (int s = 0; s < 12; ++s) EXPECT_EQ((*frame_)[315 + s + 320 * r], GlyphPixel('R', r, s));
  EXPECT_EQ(At(0, 1), GlyphPixel('R', 0, 5));
}

TEST_F(Text, TextPastTheBufferEndWrapsToItsStartAndNoOtherBufferChanges) {
  show::screen.WorkBuffer0.fill(0xEE);
  show::screen.WorkBuffer2.fill(0xEE);
  // The offset is 64572, already behind the 64000 visible bytes, so ink found among those can only
  // have come round the end. Offsets wrap as 16-bit numbers do: row 3, column 4 of the drawn glyph
  // lands on 0.
  const uint16_t position = 65536 - 320 * 3 - 4;  // 3 rows and 4 pixels before the end
  Draw(128, position, "RR");
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      const uint16_t at = static_cast<uint16_t>(position + y * 320 + x);
      EXPECT_EQ((*frame_)[at], GlyphPixel('R', y / 2, x / 2)) << x << "," << y;
    }
  EXPECT_NE(InkCount(), 0);
  EXPECT_NE(std::count_if(frame_->begin(), frame_->begin() + 64000, [](uint8_t v) { return v; }),
            0);
  for (const show::WorkBuffer* b : {&show::screen.WorkBuffer0, &show::screen.WorkBuffer2})
    EXPECT_TRUE(std::all_of(b->begin(), b->end(), [](uint8_t v) { return v == 0xEE; }));
}

// A one-event script, a terminator, and an event after it that must never show.
const show::TextEvent kWindowEvents[] = {
    {0, 60, 180, 20 * 320 + 20, 256, "H"},
    {show::kScriptEnd, 0, 0, 0, 0, nullptr},
    {0, 0, 1000, 100 * 320 + 20, 256, "H"},
};
const show::TextScript kWindowScript{kWindowEvents};

// A step of 0 marks the event as wobbling: its steps come from the tables, by its age, instead of
// from the event.
const show::TextEvent kWobbleEvents[] = {
    {0, 10, 200, 20 * 320 + 20, 0, "H"},
    {show::kScriptEnd, 0, 0, 0, 0, nullptr},
};
const show::TextScript kWobbleScript{kWobbleEvents};

TEST_F(Text, AnEventShowsFromTheRowAfterItsStartToItsEndInclusive) {
  show::text.CurrentScript = &kWindowScript;
  struct Case {
    uint16_t clock;
    bool shown;
  };
  for (const Case c : {Case{0, false}, Case{59, false}, Case{60, false}, Case{61, true},
                       Case{180, true}, Case{181, false}, Case{40000, false}}) {
    frame_->fill(0);
    show::clocks.PartClock = c.clock;
    show::RunTextScript();
    EXPECT_EQ(InkCount() != 0, c.shown) << c.clock;
    // Only the first event: the terminator stops the script.
    EXPECT_EQ(InkCount(), InkCount(20 * 320, 32 * 320)) << c.clock;
  }
}

TEST_F(Text, AWobblingEventStartsAtEntryOneAndSettlesAfter75Rows) {
  show::text.CurrentScript = &kWobbleScript;
  struct Case {
    uint16_t clock;
    int entry;
  };
  // The entry is the clock less the event's start, held at 75: 24 - 10 gives 14, while 200 - 10 =
  // 190 gives 75.
  for (const Case c :
       {Case{11, 1}, Case{15, 5}, Case{24, 14}, Case{84, 74}, Case{85, 75}, Case{200, 75}}) {
    show::clocks.PartClock = c.clock;
    show::RunTextScript();
    EXPECT_EQ(show::text.TextStepX, show::WobbleStepX[c.entry]) << c.clock;
    EXPECT_EQ(show::text.TextStepY, show::WobbleStepY[c.entry]) << c.clock;
  }
}

bool LegalName(const char* text, int length, int words) {
  const std::string s = text;
  // The length check comes first: with the nonzero lengths the cases pass, an empty string is gone
  // before front() and back() need a character.
  if (static_cast<int>(s.size()) != length) return false;
  if (std::count(s.begin(), s.end(), ' ') != words - 1) return false;
  if (s.front() == ' ' || s.back() == ' ' || s.find("  ") != std::string::npos) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return c == ' ' || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

TEST(Scripts, TheCrewAndTheGreetedGroupsHaveTheirLengths) {
  const show::TextEvent* credits = show::CreditsScript.Events;
  struct Case {
    const show::TextEvent* event;
    int length, words;
  };
  const show::TextEvent* greets = show::GreetingsScript.Events;
  for (const Case c : {Case{&credits[1], 6, 1}, Case{&credits[2], 6, 1}, Case{&credits[3], 11, 2},
                       Case{&credits[5], 5, 1}, Case{&credits[7], 11, 1}, Case{&greets[0], 6, 1},
                       Case{&greets[1], 4, 1}, Case{&greets[2], 15, 3}, Case{&greets[3], 9, 2},
                       Case{&greets[4], 4, 1}, Case{&greets[5], 7, 1}, Case{&greets[6], 8, 1},
                       Case{&greets[7], 9, 1}, Case{&greets[8], 7, 1}}) {
    EXPECT_TRUE(LegalName(c.event->Text, c.length, c.words)) << c.event->Text;
  }
  EXPECT_STREQ(credits[4].Text, "MUSIC");
  EXPECT_EQ(credits[8].Tag, show::kScriptEnd);
  // Punctuation fails LegalName, so these two lines are compared whole.
  EXPECT_STREQ(greets[9].Text, "Q.U.I.R.N.!");
  EXPECT_STREQ(greets[10].Text, "-1.9.9.7-");
  EXPECT_EQ(greets[11].Tag, show::kScriptEnd);
}

// The widest greeting runs past the right edge while its horizontal step is
// small, 12 to 16 rows after it starts.
TEST_F(Text, TheThirdGreetingReachesPastTheRightEdgeOnlyWhileItIsWide) {
  const show::TextEvent& third = show::GreetingsScript.Events[2];
  for (int rows = 1; rows <= 75; ++rows) {
    frame_->fill(0);
    // The steps are those of an event this many rows old, set without a script or clock. At 14
    // rows the step is 134, and 15 characters of 13 columns need 195 * 256 / 134, about 372
    // pixels, more than a row of 320.
    show::text.TextStepX = show::WobbleStepX[rows];
    show::text.TextStepY = show::WobbleStepY[rows];
    show::DrawTextScaled(third.Position, third.Text);
    bool wrapped = false;  // ink in the left columns the line never starts in
    for (int y = 0; y < 200 && !wrapped; ++y)
      for (int x = 0; x < 30 && !wrapped; ++x) wrapped = At(x, y) != 0;
    EXPECT_EQ(wrapped, rows >= 12 && rows <= 16) << rows;
  }
}

}  // namespace
