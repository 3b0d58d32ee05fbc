#include "console/numtext.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string number_digits(double value) {
    float v = static_cast<float>(value);
    if (v == 0 || std::isnan(v)) return "0";
    std::string sign = v < 0 ? "-" : "";
    float a = std::fabs(v);
    if (std::isinf(a)) return sign + "1.701412E+38";
    if (a == std::floor(a) && a < 1e7f) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(a));
        return sign + buf;
    }
    // Seven significant digits: mantissa digits and decimal exponent.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(a));
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    int exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    int len = static_cast<int>(digits.size());
    int fixed_digits = exponent >= 0 ? std::max(exponent + 1, len) : -exponent - 1 + len;
    std::string out;
    if (fixed_digits <= 7) {
        if (exponent >= 0) {
            out = digits.substr(0, std::min(len, exponent + 1));
            out.append(static_cast<size_t>(std::max(0, exponent + 1 - len)), '0');
            if (len > exponent + 1) out += "." + digits.substr(static_cast<size_t>(exponent + 1));
        } else {
            out = "." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        }
    } else {
        out = digits.substr(0, 1);
        if (len > 1) out += "." + digits.substr(1);
        char e[16];
        std::snprintf(e, sizeof e, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += e;
    }
    return sign + out;
}

std::string number_text(double value) {
    std::string d = number_digits(value);
    if (d[0] == '-') return d + " ";
    return " " + d + " ";
}

std::string bits_text(long value) {
    unsigned long v = static_cast<unsigned long>(value) & 0xFFFFul;
    if (v == 0) return "0";
    std::string s;
    while (v) {
        s.insert(s.begin(), static_cast<char>('0' + (v & 1)));
        v >>= 1;
    }
    return s;
}

std::string hex_text(long value) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%lX", static_cast<unsigned long>(value) & 0xFFFFFFFFul);
    return buf;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string zone_padded(const std::string& line) { return line + std::string(14 - line.size() % 14, ' '); }
