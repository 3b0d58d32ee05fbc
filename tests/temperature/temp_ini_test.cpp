// TEMP.INI as numeric list input: the layouts it may have, and what a
// malformed or hostile file leaves in the calibration.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "state/controller.h"
#include "temperature/temperature.h"

namespace {

using Calibration = std::array<ThermCalibration, 5>;

// Channel n's five numbers: Res_offset 1000 n, the rest from n.
std::string channel_line(int n, const char* separator) {
    std::string s = std::to_string(1000 * n);
    for (const char* v : {"2.5", "1.25E-3", "2.5e-4", "7.5D-8"}) s += separator + std::to_string(n) + v;
    return s;
}

void expect_channel(const ThermCalibration& k, int n) {
    EXPECT_EQ(k.Res_offset, 1000 * n);
    EXPECT_EQ(k.Res_per_count, std::stof(std::to_string(n) + "2.5"));
    EXPECT_EQ(k.SH_a, std::stof(std::to_string(n) + "1.25E-3"));
    EXPECT_EQ(k.SH_b, std::stof(std::to_string(n) + "2.5e-4"));
    EXPECT_EQ(k.SH_c, std::stof(std::to_string(n) + "7.5E-8"));
}

TEST(TempIni, EveryLayoutOfTheTwentyNumbersGivesTheSameCalibration) {
    std::string lines, one_line, mixed;
    for (int n = 1; n <= 4; ++n) {
        lines += channel_line(n, "\r\n") + "\r\n";
        one_line += (n > 1 ? "," : "") + channel_line(n, ",");
        mixed += "  " + channel_line(n, " ,\t") + "\n";
    }
    for (const std::string& text : {lines, one_line, mixed, one_line + ",99,98 and then words\x1a"}) {
        SCOPED_TRACE(text);
        Calibration k{};
        EXPECT_EQ(read_temp_ini(text, k), 20);
        for (int n = 1; n <= 4; ++n) expect_channel(k[static_cast<size_t>(n)], n);
    }
}

// Reading stops at the first item that is no number for its field; the
// fields before it keep what was read, the rest what they held.
TEST(TempIni, TheFirstBadItemEndsTheReading) {
    struct Case {
        const char* name;
        std::string text;
        int fields;
        int16_t offset;   // channel 1's Res_offset afterwards
        float per_count;  // channel 1's Res_per_count afterwards
    };
    const Case cases[] = {
        {"empty file", "", 0, -1, -1},
        {"end-of-file byte first",
         "\x1a"
         "5,6",
         0, -1, -1},
        {"halves of Res_offset to even", "2.5,3", 2, 2, 3},
        {"Res_offset rounded up", "-7.6,3", 2, -8, 3},
        {"Res_offset at the 16-bit limits", "-32768.4,32767.4", 2, -32768, 32767.4f},
        {"Res_offset past 16 bits", "32767.5,3", 0, -1, -1},
        {"a float field past single precision", "5,1E39", 1, 5, -1},
        {"a tiny value is 0", "5,1E-60", 2, 5, 0},
        {"an empty item between commas is 0", "5,,7", 3, 5, 0},
        {"NaN spelled out", "5,NaN", 1, 5, -1},
        {"infinity spelled out", "inf,5", 0, -1, -1},
        {"hexadecimal", "0x10,5", 0, -1, -1},
        {"a word", "5,six", 1, 5, -1},
        {"binary bytes", std::string("5,\x01\xff\x80", 5), 1, 5, -1},
        {"a NUL byte inside a number",
         std::string("5,4\0"
                     "2",
                     5),
         1, 5, -1},
        {"a point alone", "5,.", 1, 5, -1},
        {"an exponent without digits", "5,1E+", 1, 5, -1},
        {"two signs", "5,--1", 1, 5, -1},
        {"a thousand digits", "5," + std::string(1000, '9'), 1, 5, -1},
        {"a long fraction", "5,0." + std::string(1000, '5'), 2, 5, 0.5555556f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Calibration cal{};
        cal[1] = {-1, -1, -1, -1, -1};
        cal[2] = {-2, -2, -2, -2, -2};
        EXPECT_EQ(read_temp_ini(k.text, cal), k.fields);
        EXPECT_EQ(cal[1].Res_offset, k.offset);
        EXPECT_FLOAT_EQ(cal[1].Res_per_count, k.per_count);
        EXPECT_EQ(cal[2].Res_offset, -2);  // never reached
    }
}

}  // namespace
