#pragma once
// Console colours and the attribute byte of a text cell: bits 0-3 the
// foreground, 4-6 the background, 7 blink.
#include <cstdint>

// Colour numbers 0..15 of the text palette; adding `blink` (16) makes the
// text blink: 28 is blinking light red.
namespace Colour {
constexpr int black = 0, blue = 1, green = 2, cyan = 3, red = 4, magenta = 5, brown = 6, grey = 7;
constexpr int dark_grey = 8, light_blue = 9, light_green = 10, light_cyan = 11, light_red = 12, light_magenta = 13,
              yellow = 14, white = 15;
constexpr int blink = 16;
}  // namespace Colour

// The attribute of a colour number 0..31 on the black background: 28 is
// stored as 140.
constexpr uint8_t attribute_of(int colour) {
    return static_cast<uint8_t>((colour & 15) | ((colour & Colour::blink) ? 0x80 : 0));
}
constexpr int foreground_of(uint8_t attribute) { return attribute & 15; }
constexpr int background_of(uint8_t attribute) { return (attribute >> 4) & 7; }
constexpr bool blinks(uint8_t attribute) { return (attribute & 0x80) != 0; }
