/*
 * Checks cursor movement and cell contents on the screen held in a Controller. Each test builds
 * its own, so no cursor position carries over between tests.
 */
#include <gtest/gtest.h>

#include "console/screen.h"
#include "state/controller.h"

namespace {
Platform no_devices;
}

TEST(ScreenPrimitives, PrintZonesAreFourteenColumnsWide) {
    Controller c(no_devices);
    struct Case {
        int from, to;
    };
    const Case cases[] = {{1, 15}, {5, 15}, {14, 15}, {15, 29}, {16, 29}, {29, 43}};
    for (const Case& k : cases) {
        locate(c, 3, k.from);
        print_zone(c);
        EXPECT_EQ(c.screen.cursor.col, k.to) << k.from;
    }
}

TEST(ScreenPrimitives, ColoursBlinkAndTheLastCell) {
    Controller c(no_devices);
    put(c, 6, 40, 28, "Motion");
    EXPECT_EQ(cell_char(c.screen, 0, 6, 40), 'M');
    // Colours from 16 up blink: 28 is 12 plus 16, stored as 12 plus the blink bit 128, hence 140.
    EXPECT_EQ(cell_attr(c.screen, 0, 6, 40), 140);
    put(c, 1, 1, 10, "x");
    EXPECT_EQ(cell_attr(c.screen, 0, 1, 1), 10);
    // A text reaching past column 80 goes on at the next row.
    put(c, 4, 79, 7, "abc");
    EXPECT_EQ(cell_char(c.screen, 0, 5, 1), 'c');
}
