#pragma once
// MENU<n>.LOG: a page as a PC memory image. A 7-byte header (the signature
// 0xFD, then three little-endian words: the segment 0xB800 of the colour
// text screen, the offset of the image in it, and the number of image bytes
// that follow), the 4000 bytes of the page, and the end-of-file byte 26.
#include <cstddef>
#include <string>

#include "page/page.h"

constexpr size_t Menu_file_bytes = 7 + Page_bytes + 1;

// "menu" + the decimal digits of n + ".log": menu0.log, menu12.log.
std::string menu_file_name(int n);

// The 4008 bytes of the file that holds `page`.
std::string encode_menu_file(const PageImage& page);

// Load a file's image into `page` as a reader restores it to the screen:
// the bytes the length word gives, from the offset word on, and no further
// than the end of the page (cells outside them keep what they held): a
// length past the page, or bytes past the image, are not asked for. False,
// with `page` unchanged, for a file without the signature or without the
// bytes its header places on the page.
bool decode_menu_file(const std::string& bytes, PageImage& page);
