#pragma once
// Code page 437, the character set of the PC text screen, and Unicode.
#include <cstdint>
#include <string>

// The UTF-8 text of a code page 437 byte: 0x20..0x7E are ASCII, the rest
// have their fixed glyphs (box drawing, accented letters, symbols).
std::string cp437_to_utf8(uint8_t byte);
// The byte 128..254 whose glyph is this one UTF-8 character; 0 when none is.
int cp437_of_utf8(const std::string& utf8);
