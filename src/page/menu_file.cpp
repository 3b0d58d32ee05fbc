/*
 * Turns a page into the bytes of a memory image and loads such bytes back, both sides sharing a
 * header whose words sit at offsets 1, 3 and 5.
 */
#include "page/menu_file.h"

#include <algorithm>

namespace {

constexpr size_t Header_bytes = 7;
constexpr unsigned char Signature = 0xFD;
constexpr unsigned char End_of_file = 26;
constexpr unsigned Text_segment = 0xB800;

void put_word(std::string& out, unsigned value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8 & 0xFF));
}

// Without the unsigned casts, a byte from 0x80 up would be sign-extended where char is signed.
size_t word_at(const std::string& bytes, size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

}  // namespace

std::string menu_file_name(int n) { return "menu" + std::to_string(n) + ".log"; }

std::string encode_menu_file(const PageImage& page) {
    std::string bytes(1, static_cast<char>(Signature));
    put_word(bytes, Text_segment);
    put_word(bytes, 0);
    put_word(bytes, Page_bytes);
    bytes.append(reinterpret_cast<const char*>(page.data()), page.size());
    bytes.push_back(static_cast<char>(End_of_file));
    return bytes;
}

bool decode_menu_file(const std::string& bytes, PageImage& page) {
    if (bytes.size() < Header_bytes || static_cast<unsigned char>(bytes[0]) != Signature) return false;
    size_t offset = word_at(bytes, 3), length = word_at(bytes, 5);
    // Offset 3990 with length 100 ends at 4000, so 10 image bytes suffice; an offset past the page
    // copies nothing and still returns true.
    size_t end = std::min(offset + length, page.size());
    if (end > offset && bytes.size() - Header_bytes < end - offset) return false;
    for (size_t at = offset; at < end; ++at) page[at] = static_cast<uint8_t>(bytes[Header_bytes + at - offset]);
    return true;
}
