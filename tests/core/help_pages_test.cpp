// The three help pages: drawn on their own text pages, held until an
// ordinary key, command keys kept for afterwards.
#include <gtest/gtest.h>

#include <algorithm>

#include "console/screen.h"
#include "house/house.h"
#include "support/workdir.h"

namespace {

// Each page as it must look, one string per row (trailing blanks left
// out); the cells between { and } are light green, all others grey.
const char* const Page_1[25] = {
    "                        {Cursor Pad Keys: ^ < > v}",
    "",
    "{TO VIEW LOG - }Displays the ascii HOUSE.LOG file that records various events and",
    "control cycles.  The log file records data according the operating mode.  It",
    "always records the alarm events.  Alt-0 will delete and restart the file.",
    "",
    "{AUTO TEST - }Used to run an auto test routine that emulates the normal control",
    "cycles in about 120 seconds.  The test will continue to repeat.  The number",
    "of auto tests completed will be displayed next to the cursor keys.",
    "The time ticks during the test are displayed next to the clock in the",
    "screen lower left corner.  Also used with the Interface Board to simulate",
    "sensor input to the program to verify alarm responses.  To record the",
    "control cycles in HOUSE.LOG, use the Log Lights toggle.  The < key",
    "toggles into and out of the test.",
    "",
    "{SIMULATE I/O TEST - }If the interface board is not available, this toggle key",
    "will allow operating the sensors with the ALT keys.  Can be used in",
    "conjunction with the Auto Test.  Actual board I/O operation is defeated.",
    "",
    "{LOG LIGHTS - }Normally the log file only records sensor events, resets, etc.",
    "When this toggle key is actuated, all the control cycles are logged,",
    "including the random variable added to the control setpoint [xxx].",
    "In Auto Test mode the time ticks are also added to the log (xxx).",
    "",
    "                                            {Any key to return to status screen.}",
};
// The rows are compared letter by letter, so wording, spelling and spacing must change here and in
// the drawn page together. The braces take no cell: a row may be longer than 80 characters in this
// source and still fit the screen.
const char* const Page_2[25] = {
    "                          {More Help}",
    "",
    "{MENU.LOG - }The console menu screen is saved to a displayable MENU?.LOG file",
    "after all control, and all alarmed (i.e. door locked) sensor events.  Sequential",
    "MENU?.LOG files are saved for each sensor event while the house is alarmed.",
    "This file can be used to quickly view the status of the system, either after the",
    "system is shutdown or concurrently while the alarm system is operating.",
    "MENU?.LOG is a binary bitmap viewed with PAGEVIEW.EXE.",
    "",
    "{TEMP.LOG - }Temperature thermistors are measured thru the game port. Hourly",
    "average temperatures are displayed on right side of sceeen. Reading top to",
    "bottom; outside, 2nd floor, 1st floor, basement.  The temperatures are saved",
    "hourly in the file TEMP.LOG .  In auto test mode, the 4 intermediate",
    "temperature readings used for the average are displayed just under the",
    "'Test X done'.  Calibration data is obtained from TEMP.INI which is",
    "generated from THERMSET.EXE. If TEMP.INI is not available, the program does",
    "not read or record temperatures.  The accuracy of measuring 100K thermistors",
    "thru the analog game port depends on careful calibration of the thermistors.",
    "The existing system has experienced variable long term temperature drift.",
    "To correct this problem a CIO-DAS08/Jr A/D card is used to read voltages from",
    "LM335 temperature ic's. These must be initally calibrated to a reference",
    "voltage but are stable enough that the calibration is coded into the program",
    "Note that the reference voltage is the 5 vdc PC bus voltage, and changing",
    "computers requires new calibration for each LM335.",
    "                                            {Any key to return to status screen.}",
};
// The two empty strings near the end keep the closing line on row 25. They cannot be dropped: the
// array has a fixed size of 25, and missing entries would become null pointers, which the
// comparison would follow.
const char* const Page_3[25] = {
    "                          {Even More Help}",
    "",
    "{CIODAS08.LOG - }This file records the binary, voltage and calibrated",
    "temperatures as given by the CIO-DAS08/JR A/D conversion card reading LM335",
    "ic temperature sensors.  Used for testing purposes and only written to with",
    "the 'Simulate I/O' mode on.  Screen will have 'A/D debug' on 2nd screen line.",
    "",
    "{AD_DEGS.LOG - }This file records the A/D channel calibrated temperatures each",
    "time the LM335 voltages are read. Used for testing same as ciodas08.log",
    "",
    "{USING A PRINTER - }Alt-P will cause Control and Sensor Events to be sent to a",
    "printer.  A printer MUST be attached.  Alt-P is a toggle key.",
    "",
    "{X-10 - }Alt-x will toggle the line monitoring of X-10 signals. Only house codes,",
    "not unit codes are available for monitoring. Results are saved in the log.",
    "Off by default. When on, it lengthens the nominal 1 sec polling time by 40%.",
    "",
    "{SCREEN TEMPERATURES -  }Alt-t will toggle displaying either temperatures from the",
    "thermistors read by the game port, or from the CIO-DAS08/JR card reading the",
    "LM335 ic's.  The affected values are the 'Hr Avg' on the right side of the",
    "screen and the auto test 15 minute values.  Both values are always logged",
    "in temp.log.",
    "",
    "",
    "                                            {Any key to return to status screen.}",
};
// Indexed from 0, while the screen's text page 0 is the status page and page 1 is not used here:
// Pages[0] is expected on text page 2, Pages[2] on text page 4.
const char* const* const Pages[3] = {Page_1, Page_2, Page_3};

// Every cell of text page `page` against `expected`.
void expect_page(const Screen& screen, int page, const char* const* expected) {
    // Rows and columns of the screen count from 1, the table and the strings from 0, hence the
    // minus ones below.
    for (int row = 1; row <= 25; ++row) {
        std::string text, colours;
        // Starts anew on each row, so a colour does not run on into the next one.
        bool green = false;
        for (const char* p = expected[row - 1]; *p; ++p) {
            // A brace switches the colour and adds nothing to either string, which keeps text and
            // colours the same length. "{AUTO TEST - }Used" gives twelve green cells, the trailing
            // blank included, and then four grey ones.
            if (*p == '{' || *p == '}') {
                green = *p == '{';
                continue;
            }
            text += *p;
            colours += green ? 'g' : '.';
        }
        // Must come before the resize, which would silently cut a longer row to 80 and hide a
        // mistake in the table. A failure leaves this function but not the test that called it.
        ASSERT_LE(text.size(), 80u) << "row " << row;
        text.resize(80, ' ');
        // The blanks filled in on the right are expected in grey too, so a wrong attribute on an
        // empty cell fails although nobody would see it.
        colours.resize(80, '.');
        EXPECT_EQ(row_text(screen, page, row), text) << "row " << row;
        for (int col = 1; col <= 80; ++col)
            EXPECT_EQ(cell_attr(screen, page, row, col), colours[col - 1] == 'g' ? 10 : 7)
                << "row " << row << ", column " << col;
    }
}

}  // namespace

TEST(HelpPages, EachPageIsItsTableCellForCellUntilAnOrdinaryKey) {
    WorkDir dir;
    const char* const keys[3] = {"alt-h", "alt-j", "alt-k"};
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(keys[n - 1]);
        // A fresh house for each page, so that no page depends on the one shown before it.
        sim::House h(2025, 3, 3, 10 * 3600.0);
        // The callbacks take keys and n by reference. That holds because they run inside h.run
        // below, within the same turn of the loop.
        h.at(2.5, [&](sim::House& x) { x.press(keys[n - 1]); });
        h.at(6, [&](sim::House& x) {
            // For alt-h n is 1 and the text page 2. Both numbers are checked: the page being shown
            // and the page being written to can differ.
            EXPECT_EQ(x.controller.screen.view_page, n + 1);
            EXPECT_EQ(x.controller.screen.write_page, n + 1);
            EXPECT_EQ(row_text(x.controller.screen, 0, 1), std::string(80, ' ')) << "the status page was cleared";
            x.press("q");
        });
        h.run(9);
        EXPECT_EQ(h.controller.screen.view_page, 0);
        EXPECT_EQ(h.controller.screen.write_page, 0);
        // The status page was cleared for the page and is whole again.
        EXPECT_EQ(row_text(h.controller.screen, 0, 1).substr(4, 17), "=================");
        // The clock shows the last full second before the run ends at 9, so the loop is not just
        // back on the status page but running again.
        EXPECT_EQ(row_text(h.controller.screen, 0, 24).substr(1, 8), "10:00:08");
        // Compared after the return to page 0: the help text stays on its own text page when
        // another one is shown.
        expect_page(h.controller.screen, n + 1, Pages[n - 1]);
    }
}

// While a page is on view the control loop stands still; command keys
// pressed meanwhile run, in key order, once an ordinary key has ended it.
TEST(HelpPages, TheLoopWaitsAndCommandKeysRunAfterThePage) {
    WorkDir dir;
    sim::House h(2025, 3, 3, 10 * 3600.0);
    h.at(2.5, [](sim::House& x) { x.press("alt-h"); });
    h.at(4, [](sim::House& x) {
        // Pressed in this order, but served by key number: F6 comes before Alt-J, so the board is
        // switched before the second page opens.
        x.press("alt-j");
        x.press("F6");
        x.set_sensors(0xFD);  // a downstairs window opens, the house locked
    });
    h.at(10.5, [](sim::House& x) {
        EXPECT_EQ(x.controller.screen.view_page, 2) << "the command keys did not end the page";
        // The single line dates from before the page, so F6 is still waiting although it was
        // pressed six seconds ago.
        EXPECT_EQ(x.lines("BOARD").size(), 1u);
        EXPECT_EQ(x.lines("COM2").size(), 4u) << "nothing logged while the page is on view";
        // Ends the first page only. The waiting Alt-J then opens the next one, which needs an
        // ordinary key of its own at 13.5.
        x.press("space");
    });
    h.at(13.5, [](sim::House& x) {
        EXPECT_EQ(x.controller.screen.view_page, 3) << "Alt-J's page after the first one";
        x.press("enter");
    });
    h.run(16);

    std::vector<std::string> boards = h.lines("BOARD");
    // Stops the test here if F6 did not reach the board, since boards[1] is read next.
    ASSERT_GE(boards.size(), 2u);
    EXPECT_EQ(boards[1].substr(sim::Stamp_width), "BOARD 00100000");  // F6
    // The stamps have a fixed width with hours first, so comparing them as text compares the
    // times. F6 was pressed at 4 but may not appear before the first page ended at 10.5.
    EXPECT_GE(boards[1].substr(0, 8), "10:00:10");
    // The window was seen in the first cycle after both pages.
    std::vector<std::string> com2 = h.lines("COM2");
    // The 33 is the length of the expected text, counted from behind the stamp, so anything that
    // follows on the line is ignored.
    auto open = std::find_if(com2.begin(), com2.end(), [](const std::string& l) {
        return l.compare(sim::Stamp_width, 33, "COM2 Downstairs door/window OPEN.") == 0;
    });
    // Must precede the use of open, which points at no line when the message is absent.
    ASSERT_NE(open, com2.end());
    // The search returns the earliest such message. The window opened at 4, so a sensor reading
    // taken during either page would give a smaller stamp and fail.
    EXPECT_GE(open->substr(0, 8), "10:00:13");
    EXPECT_EQ(h.controller.screen.view_page, 0);
}
