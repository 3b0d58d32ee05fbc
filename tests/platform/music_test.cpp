#include <gtest/gtest.h>

#include "platform/music.h"

TEST(MusicMacro, TheFourAlarmTunes) {
    // t240 l64: a 64th note at 240 quarter notes a minute lasts 15.6 ms; the
    // dot makes it half as long again. Octave 4's c is an octave above middle C.
    std::vector<Tone> bell = parse_tune("t240 l64 O4cc.cc.cc.cc.");
    ASSERT_EQ(bell.size(), 8u);
    EXPECT_EQ(bell[0].hz, 523);
    EXPECT_EQ(bell[0].ms, 16);
    EXPECT_EQ(bell[1].ms, 23);

    std::vector<Tone> horn1 = parse_tune("t200 l8 O3gc");
    ASSERT_EQ(horn1.size(), 2u);
    EXPECT_EQ(horn1[0].hz, 392);
    EXPECT_EQ(horn1[1].hz, 262);
    EXPECT_EQ(horn1[0].ms, 150);

    std::vector<Tone> horn2 = parse_tune("t200 l8 O3a-d-");  // flats
    ASSERT_EQ(horn2.size(), 2u);
    EXPECT_EQ(horn2[0].hz, 415);
    EXPECT_EQ(horn2[1].hz, 277);

    std::vector<Tone> aux = parse_tune("t200 l32 O3dgdgdgdg");
    ASSERT_EQ(aux.size(), 8u);
    EXPECT_EQ(aux[0].hz, 294);
    EXPECT_EQ(aux[1].hz, 392);
    EXPECT_EQ(aux[0].ms, 38);
}

TEST(MusicMacro, PausesLengthsAndNonsense) {
    std::vector<Tone> t = parse_tune("l4 c8 p4 zz t999 o9 l0 e");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].ms, 250);  // an eighth at the default tempo of 120
    EXPECT_EQ(t[1].hz, 0);    // a pause
    EXPECT_EQ(t[1].ms, 500);
    EXPECT_EQ(t[2].ms, 500);  // out-of-range settings are ignored
    EXPECT_TRUE(parse_tune("").empty());
}
