#include <gtest/gtest.h>

#include <cmath>

#include "console/numtext.h"

TEST(NumberText, ConsoleForm) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {72, " 72 "},
        {-5, "-5 "},
        {0, " 0 "},
        {0.5, " .5 "},
        {1.1e-6, " .0000011 "},
        {1.1e-7, " 1.1E-07 "},
        {12345678, " 1.234568E+07 "},
        {1234567, " 1234567 "},
        {-0.25, "-.25 "},
        {86399.99, " 86399.99 "},
        {70199.9921875, " 70199.99 "},
        {1e7, " 1E+07 "},
        {2.5, " 2.5 "},
        {-130, "-130 "},
        // Rounding to seven digits: exact halves to even, a carry that
        // needs an eighth digit goes to exponent form.
        {1234567.5, " 1234568 "},
        {2345678.5, " 2345678 "},
        {9999999.7, " 1E+07 "},
        {99999.995, " 99999.99 "},
        {0.1, " .1 "},
        {1e-5, " .00001 "},
        // The ends of single precision.
        {-1.5e-45, "-1.401298E-45 "},
        {3.4028235e38, " 3.402823E+38 "},
        {-INFINITY, "-1.701412E+38 "},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(number_text(k.value), k.text) << k.value;
        char buf[Number_room];
        EXPECT_EQ(std::string(buf, number_into(buf, k.value)), k.text) << k.value;
    }
}

TEST(NumberText, AFieldIsFormattedAgainWhenItsValueChanges) {
    // Values that a stale text would show wrongly: a sign, a fraction, a
    // longer number, back to the first.
    NumberMemo field;
    for (double v : {72.0, 72.0, -5.0, 0.5, 12345678.0, 72.0, 0.0, -0.0, double(NAN), 3.0})
        EXPECT_EQ(field.text(v), number_text(v)) << v;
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
