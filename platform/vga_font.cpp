/*
 * Defines the glyph table, its rows included from a separate file.
 */
#include "platform/vga_font.h"

namespace vk {

const uint8_t kVgaFont[256][kGlyphHeight] = {
#include "platform/vga_font.inc"
};

}  // namespace vk
