/*
 * Checks the status page cell by cell, by text and by colour attribute, after the simulated house
 * has run in virtual time. The fixture starts the house at 21:05:30 on a December evening and
 * reads page 0 of the controller's screen. Some tests let the house's own cycles redraw the page;
 * the repair test calls redraw_status_screen itself on a page it has spoiled.
 */
#include <gtest/gtest.h>

#include "console/screen.h"
#include "core/console.h"
#include "house/house.h"
#include "support/startup.h"
#include "support/workdir.h"

namespace {

class StatusScreen : public ::testing::Test {
protected:
    WorkDir dir;
    sim::House house{2025, 12, 24, 21 * 3600.0 + 5 * 60 + 30};
    // Rows and columns count from 1, as on the screen, but the string of a row starts at 0, hence
    // col - 1.
    std::string text(int row, int col, size_t len) const {
        return row_text(house.controller.screen, 0, row).substr(col - 1, len);
    }
    int attr(int row, int col) const { return cell_attr(house.controller.screen, 0, row, col); }
};

}  // namespace

TEST_F(StatusScreen, FixedElementsStandWhereAndInTheColourTheyBelong) {
    house.run(Startup_seconds + 3);
    struct Case {
        int row, col;
        const char* text;
        int attr;
    };
    const Case cases[] = {
        {1, 5, "================= HOME CONTROL AND ALARM SYSTEM ==================", 9},
        {1, 73, "rev 18j ", 2},
        {2, 73, "02-09-07", 2},
        {1, 1, "x? ", 12},
        {3, 5, "-------- TEST MENU ---------", 3},
        {5, 5, "F1 = Test living room light", 2},
        {14, 5, "F10 = Exit program", 2},
        {7, 74, "LM335", 7},
        {8, 74, "Hr Avg.", 7},
        {9, 74, " 0 F", 7},
        {23, 29, "Alt-H,J,K for help", 3},
        {20, 65, "--Cursor Pad--", 3},
        {21, 65, "^", 10},
        {21, 66, " to view log", 7},
        {22, 66, " auto test", 7},
        {24, 65, "v", 10},
        {25, 28, "Logging to Printer ", 0},  // there, but black on black
        {18, 5, "Daily control events  0 ", 7},
        {24, 2, "21:05:34", 12},
        {25, 2, "12-24-2025 -Winter-", 2},
        {3, 40, "-------- HOUSE STATUS --------- ", 3},
        {5, 40, "Kitchen Door is locked.", 10},
        {24, 21, "--- House Alarmed and Secure ---", 9},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(text(k.row, k.col, std::string(k.text).size()), k.text) << k.row << "," << k.col;
        // Only the colour of the element's first cell is compared.
        EXPECT_EQ(attr(k.row, k.col), k.attr) << k.row << "," << k.col;
    }
    EXPECT_EQ(text(19, 5, 17), "Random time adj. ");
    EXPECT_EQ(text(4, 35, 5), "     ");  // no Alt legend
}

TEST_F(StatusScreen, ModesShowFromTheNextRedraw) {
    // Queued before the run and carried out 2.2 s into it, so the modes change on a running
    // controller and the rest of the 4 s leaves time for a redraw.
    house.at(2.2, [](sim::House& h) {
        h.press("alt-p");
        h.controller.test.Simulate_flag = 1;
        h.controller.test.Log_lights_flag = 1;
        h.controller.temp.Temp_source_flag = 0;
        h.controller.temp.Therm_avg[4] = 41;
    });
    house.run(4);
    EXPECT_EQ(text(25, 28, 19), "Logging to Printer ");
    // The text stands there in both states; only the attribute tells, 0 with the printer copy off
    // and 2 with it on.
    EXPECT_EQ(attr(25, 28), 2);
    EXPECT_EQ(text(3, 5, 28), "-- TEST MENU, FAKE OUTPUT --");
    EXPECT_EQ(attr(3, 5), 14);
    EXPECT_EQ(text(2, 33, 9), "A/D debug");
    EXPECT_EQ(text(4, 35, 3), "Alt");
    EXPECT_EQ(text(5, 36, 4), "1 = ");
    EXPECT_EQ(text(12, 36, 4), "8 = ");
    EXPECT_EQ(attr(24, 66), 10);  // " log lights" on
    EXPECT_EQ(attr(23, 66), 14);  // " simulate I/O" on
    EXPECT_EQ(text(7, 74, 5), "Therm");
    EXPECT_EQ(text(9, 74, 5), " 41 F");
}

// Whatever has written over the page, one redraw puts every cell of the
// fixed part back as it was, in every mode; the cells it does not own are
// left as they were.
TEST_F(StatusScreen, OneRedrawRepairsTheFixedPartInEveryMode) {
    house.run(Startup_seconds + 3);
    Controller& c = house.controller;
    // Bit 0 sets simulate and printer together, bit 1 auto test: modes 2 is auto test alone.
    for (int modes = 0; modes < 4; ++modes) {
        SCOPED_TRACE("modes " + std::to_string(modes));
        c.test.Simulate_flag = modes & 1;
        c.test.Auto_test_flag = modes >> 1;
        c.log.Printer_flag = modes & 1;
        redraw_status_screen(c);
        // A copy, which the fills below leave alone; page is a reference to the live screen.
        const PageImage clean = c.screen.pages[0];
        PageImage& page = c.screen.pages[0];
        int repaired = 0;
        // Two values, because a byte that equals the junk is skipped: a cell whose right content
        // is '#' goes unchecked in the first pass and is compared in the second.
        for (uint8_t junk : {uint8_t{'#'}, uint8_t{'%'}}) {
            page.fill(junk);
            redraw_status_screen(c);
            for (int i = 0; i < Page_bytes; ++i) {
                if (page[i] == junk) continue;  // a cell the redraw leaves to others
                ASSERT_EQ(page[i], clean[i]) << "byte " << i;
                ++repaired;
            }
        }
        // The labels and mode elements, each where it belongs.
        EXPECT_EQ(text(5, 5, 27), "F1 = Test living room light");
        EXPECT_EQ(text(20, 65, 14), "--Cursor Pad--");
        EXPECT_EQ(text(3, 5, 28), modes & 1 ? "-- TEST MENU, FAKE OUTPUT --" : "-------- TEST MENU ---------");
        // With auto test off the redraw has to write the four blanks itself, or the '%' of the
        // last fill would still show.
        EXPECT_EQ(text(21, 40, 4), modes >> 1 ? "Test" : "    ");
        // Keeps the loop from passing because nothing was redrawn: two fills, two bytes a cell
        // (character and attribute), more than 400 cells.
        EXPECT_GT(repaired, 2 * 2 * 400);
    }
}

TEST_F(StatusScreen, TheClockLineRunsAndTheScreenNeverScrolls) {
    house.run(10);
    EXPECT_EQ(text(24, 2, 8), "21:05:39");
    EXPECT_EQ(text(1, 5, 5), "=====");  // row 1 still on top
}

TEST(StatusScreenClock, TheDateLineFollowsTheDay) {
    WorkDir dir;
    // Midnight passes between two redraws.
    sim::House night{2025, 12, 31, 86400 - 4.0};
    // From 23:59:56 to 00:00:04, so the date has to change during the run.
    night.run(8);
    EXPECT_EQ(row_text(night.controller.screen, 0, 24).substr(1, 6), "00:00:");
    EXPECT_EQ(row_text(night.controller.screen, 0, 25).substr(1, 10), "01-01-2026");
    // Another house on another day, redrawn at the very same time of day.
    sim::House next{2026, 6, 2, 86400 - 4.0};
    next.run(8);
    // Equal clock texts give the next check its point: the date must be this house's own even when
    // the time of day matches the one last drawn for the other house.
    EXPECT_EQ(row_text(next.controller.screen, 0, 24).substr(1, 8),
              row_text(night.controller.screen, 0, 24).substr(1, 8));
    EXPECT_EQ(row_text(next.controller.screen, 0, 25).substr(1, 10), "06-03-2026");
}
