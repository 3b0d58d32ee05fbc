/*
 * Pins down the clock conversions to the exact float: a time written as hours.minutes becomes
 * seconds, then test seconds, then a whole number by flooring. Exact equality is intended, since a
 * tiny rounding difference can move the floored result by one.
 */
#include <gtest/gtest.h>

#include "clock/timecalc.h"
#include "state/controller.h"

TEST(TimeArithmetic, ToSecondsKeepsSinglePrecision) {
    struct Case {
        float t;
        float seconds;
        int offset;
    };
    const Case cases[] = {
        {16.00f, 57600.0f, 30},       {19.30f, 70199.9921875f, 64},
        {18.30f, 66599.9921875f, 54}, {17.30f, 62999.99609375f, 44},
        {21.45f, 78300.0078125f, 87}, {23.00f, 82800.0f, 100},
        {0.0f, 0.0f, -130},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(to_seconds(k.t), k.seconds) << k.t;
        // 19.30 becomes 70199.9921875, just short of 70200, so its offset is about 64.99998 and
        // floors to 64; exact arithmetic would give 65.
        EXPECT_EQ(basic_int(to_test_seconds(to_seconds(k.t))), k.offset) << k.t;
    }
    EXPECT_EQ(to_seconds(0.30f), 1800.0f);
    EXPECT_EQ(to_seconds(19.75f), 72900.0f);
    EXPECT_EQ(to_test_seconds(86400.0f + to_seconds(1.00f)), 120.0f);
    EXPECT_EQ(basic_int(1.0f + 0.30f / 0.06f), 6);
}

TEST(TimeArithmetic, IntFloorsAndRoundingGoesToEven) {
    EXPECT_EQ(basic_int(-130.0), -130);
    EXPECT_EQ(basic_int(-0.5), -1);
    EXPECT_EQ(basic_int(64.99998), 64);
    EXPECT_EQ(round_even(2.5), 2);
    EXPECT_EQ(round_even(3.5), 4);
    EXPECT_EQ(round_even(-2.5), -2);
}
