#include <gtest/gtest.h>

#include "console/numtext.h"

TEST(NumberText, ConsoleForm) {
    struct Case { double value; const char* text; };
    const Case cases[] = {
        {72, " 72 "},       {-5, "-5 "},          {0, " 0 "},           {0.5, " .5 "},
        {1.1e-6, " .0000011 "}, {1.1e-7, " 1.1E-07 "}, {12345678, " 1.234568E+07 "},
        {1234567, " 1234567 "}, {-0.25, "-.25 "},   {86399.99, " 86399.99 "}, {70199.9921875, " 70199.99 "},
        {1e7, " 1E+07 "},   {2.5, " 2.5 "},       {-130, "-130 "},
    };
    for (const Case& k : cases) EXPECT_EQ(number_text(k.value), k.text) << k.value;
}

TEST(NumberText, ListFormBitsAndHex) {
    EXPECT_EQ(number_digits(72), "72");
    EXPECT_EQ(number_digits(-5), "-5");
    EXPECT_EQ(number_digits(0.5), ".5");
    EXPECT_EQ(bits_text(0), "0");
    EXPECT_EQ(bits_text(33), "100001");
    EXPECT_EQ(bits_text(255), "11111111");
    EXPECT_EQ(bits_text(128), "10000000");
    EXPECT_EQ(hex_text(0x3F8), "3F8");
    EXPECT_EQ(hex_text(0x20C), "20C");
    EXPECT_EQ(hex_text(0), "0");
    EXPECT_EQ(quoted("Ref"), "\"Ref\"");
}
