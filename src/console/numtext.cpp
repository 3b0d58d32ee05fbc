/*
 * Turns numbers into console text, writing into buffers the caller supplies or returning strings.
 * Doubles all go through one formatter, which narrows them to single precision and picks a whole,
 * fixed-point or exponent form; the layer above it adds the sign position and trailing blank, and
 * the memo keeps that result for one screen place. The binary, hexadecimal, quoting and padding
 * helpers stand apart and share no state.
 */
#include "console/numtext.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The digits of `value` as the console writes them, into `out` (at least
// Number_room bytes); returns their length. No printf: this runs for every
// number of every redraw.
size_t digits_into(char* out, double value) {
    // From here on only single precision counts: a value too small for a float, such as 1e-50,
    // becomes zero and is written "0".
    float v = static_cast<float>(value);
    if (v == 0 || std::isnan(v)) {
        out[0] = '0';
        return 1;
    }
    char* p = out;
    if (v < 0) *p++ = '-';
    float a = std::fabs(v);
    if (std::isinf(a)) {
        std::memcpy(p, "1.701412E+38", 12);
        return static_cast<size_t>(p - out) + 12;
    }
    // Whole values below ten million have at most seven digits and fit the cast, so they need no
    // rounding. 10000000 itself goes on to the exponent form, "1E+07".
    if (a == std::floor(a) && a < 1e7f) {
        auto done = std::to_chars(p, out + Number_room, static_cast<uint32_t>(a));
        return static_cast<size_t>(done.ptr - out);
    }
    // Seven significant digits, "d.dddddde+XX", as a C library's %.6e gives
    // them: the mantissa's digits and the decimal exponent.
    char sci[32];
    auto done = std::to_chars(sci, sci + sizeof sci, static_cast<double>(a), std::chars_format::scientific, 6);
    char digits[8];
    int len = 0;
    const char* q = sci;
    for (; q < done.ptr && *q != 'e'; ++q)
        if (*q != '.') digits[len++] = *q;
    int exponent = 0;
    bool negative_exponent = q + 1 < done.ptr && q[1] == '-';
    // `q` stands on the 'e'; adding two skips it and the exponent's sign.
    for (q += 2; q < done.ptr; ++q) exponent = exponent * 10 + (*q - '0');
    if (negative_exponent) exponent = -exponent;
    while (len > 1 && digits[len - 1] == '0') --len;

    // The digits a fixed form needs, leading or trailing zeros included; more than seven selects
    // the exponent form. 0.05 has digit "5" and exponent -2, so 1 + 1 = 2 gives ".05"; 0.00123456
    // needs 2 + 6 = 8 and becomes "1.23456E-03".
    int fixed_digits = exponent >= 0 ? std::max(exponent + 1, len) : -exponent - 1 + len;
    if (fixed_digits <= 7) {
        if (exponent >= 0) {
            int whole = std::min(len, exponent + 1);
            std::memcpy(p, digits, static_cast<size_t>(whole));
            p += whole;
            // Puts back zeros stripped above: 1000000.25 rounds to digit "1" with exponent 6, so
            // six zeros follow.
            for (int i = len; i < exponent + 1; ++i) *p++ = '0';
            if (len > exponent + 1) {
                *p++ = '.';
                std::memcpy(p, digits + exponent + 1, static_cast<size_t>(len - exponent - 1));
                p += len - exponent - 1;
            }
        } else {
            *p++ = '.';
            for (int i = 0; i < -exponent - 1; ++i) *p++ = '0';
            std::memcpy(p, digits, static_cast<size_t>(len));
            p += len;
        }
    } else {
        *p++ = digits[0];
        if (len > 1) {
            *p++ = '.';
            std::memcpy(p, digits + 1, static_cast<size_t>(len - 1));
            p += len - 1;
        }
        int e = std::abs(exponent);
        *p++ = 'E';
        *p++ = exponent < 0 ? '-' : '+';
        if (e >= 100) *p++ = static_cast<char>('0' + e / 100);
        *p++ = static_cast<char>('0' + e / 10 % 10);
        *p++ = static_cast<char>('0' + e % 10);
    }
    return static_cast<size_t>(p - out);
}

}  // namespace

size_t number_into(char* out, double value) {
    // Formatted one byte in, leaving room for the blank of a positive number; a minus is moved
    // down into that place instead.
    size_t n = digits_into(out + 1, value);
    if (out[1] == '-') {
        std::memmove(out, out + 1, n);
        out[n] = ' ';
        return n + 1;
    }
    out[0] = ' ';
    out[n + 1] = ' ';
    return n + 2;
}

std::string number_digits(double value) {
    char buf[Number_room];
    return std::string(buf, digits_into(buf, value));
}

std::string number_text(double value) {
    char buf[Number_room];
    return std::string(buf, number_into(buf, value));
}

std::string_view NumberMemo::text(double value) {
    // NaN never equals itself, so it is formatted each time (as "0").
    if (!(valid_ && value == value_)) {
        length_ = static_cast<uint8_t>(number_into(text_, value));
        value_ = value;
        valid_ = true;
    }
    // The view points into the memo's own buffer, so it holds only until a different value is
    // formatted or the memo goes away.
    return {text_, length_};
}

std::string bits_text(long value) {
    // Only the low 16 bits count: 5 gives "101", -1 gives sixteen ones.
    unsigned v = static_cast<unsigned>(value) & 0xFFFFu;
    char buf[16];
    int n = 0;
    for (int bit = 15; bit >= 0; --bit)
        if (n > 0 || (v >> bit & 1) || bit == 0) buf[n++] = static_cast<char>('0' + (v >> bit & 1));
    return std::string(buf, static_cast<size_t>(n));
}

std::string hex_text(long value) {
    char buf[16];
    // Negative values show as 32-bit two's complement, so -1 gives "FFFFFFFF".
    auto done = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned long>(value) & 0xFFFFFFFFul, 16);
    std::string s(buf, done.ptr);
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'f') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Adds 1 to 14 blanks, never none: 10 characters get 4, 14 get another 14.
std::string zone_padded(const std::string& line) { return line + std::string(14 - line.size() % 14, ' '); }
