// The cursor-pad modes through the controller: auto test and its test
// clock, simulate I/O with the A/D debug files, log lights.
#include "clock/timecalc.h"
#include "console/numtext.h"
#include "console/screen.h"
#include "schedule/schedule.h"
#include "support/house_fixture.h"
#include "support/timeline.h"
#include "testmodes/testmodes.h"

namespace {

// The tests press keys at set seconds of a simulated run, or call the test-clock functions
// directly, then judge the outcome from the screen, HOUSE.LOG and the transcript. These helpers
// take the two line formats apart, so a change to the layout of either one has to be followed
// here.
class TestModes : public HouseTest {
protected:
    // The ticks field of a HOUSE.LOG line, or -1 when it has none.
    static int ticks_of(const std::string& line) {
        // A line with ticks starts like "10:00:02  (15": eight characters of time, two blanks,
        // then the bracket at index 10. Twelve characters guarantee something after the bracket,
        // and stoi stops by itself at the first character that is no digit.
        if (line.size() < 12 || line[10] != '(') return -1;
        return std::stoi(line.substr(11));
    }
    // The text begins after the last run of four blanks, so a logged text must not hold four
    // blanks itself. The one or two at the end of some messages do no harm and stay in the result.
    static std::string text_of(const std::string& line) { return line.substr(line.rfind("    ") + 4); }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const std::string& l : log_lines()) out.push_back(text_of(l));
        return out;
    }
    // Transcript stamps (seconds of the day) of the lines with `tag` whose
    // text begins with `text`.
    std::vector<double> stamps(const std::string& tag, const std::string& text) const {
        // The comparison skips the stamp, the tag and one blank, and covers just the length of
        // `text`, so "2000 55" picks the beeps of that pitch and leaves the "1000 55" ones out.
        std::vector<double> out;
        for (const std::string& l : house.lines(tag))
            if (l.compare(sim::Stamp_width + tag.size() + 1, text.size(), text) == 0)
                out.push_back(timeline::stamp_seconds(l));
        return out;
    }
};

// Switching either way logs the mode line first and the reset of the restart after it. With the
// start-up reset that makes five lines, and one beep per key press.
TEST_F(TestModes, AutoTestOnAndOffEachWriteTwoLinesAndRestartTheSchedule) {
    house.at(2.5, [](sim::House& h) { h.press("left"); });
    house.at(20.5, [](sim::House& h) {
        Controller& hc = h.controller;
        // On: the compressed period's constants, its count and its clock.
        EXPECT_EQ(hc.schedule.Event_window, 2);
        // Outside the test the window is 60 and the delay 300, as checked after the run; both
        // shrink by the same factor of 30, to 2 and 10.
        EXPECT_EQ(hc.alarm.Alarm_shutoff_delay, 10);
        EXPECT_GE(hc.schedule.Random_adjust, 1);
        EXPECT_LE(hc.schedule.Random_adjust, 6);
        // row_text is indexed from 0 and cell_attr counts columns from 1, so index 39 here is
        // column 40, the one the attribute check below looks at.
        EXPECT_EQ(row_text(hc.screen, 0, 21).substr(39, 14), "Test 0 done   ");
        EXPECT_EQ(cell_attr(hc.screen, 0, 21, 40), 13);
        EXPECT_EQ(cell_attr(hc.screen, 0, 22, 66), 13);  // " auto test"
        EXPECT_EQ(cell_attr(hc.screen, 0, 24, 12), 13);  // the test seconds
        // The key went down at 2.5 s and this runs at 20.5 s, so 18 is the most the count can
        // show; the lower bound of 15 leaves room for the time the restart takes.
        int shown = std::stoi(row_text(hc.screen, 0, 24).substr(10, 5));
        EXPECT_GE(shown, 15);
        EXPECT_LE(shown, 18);
        h.press("left");
    });
    house.run(25);

    EXPECT_EQ(texts(), (std::vector<std::string>{"System reset.", "System in auto test mode. ", "System reset.",
                                                 "System out of auto test mode. ", "System reset."}));
    EXPECT_EQ(lines("BEEP"), (std::vector<std::string>{"1000 55", "1000 55"}));
    EXPECT_EQ(c.schedule.Event_window, 60);
    EXPECT_EQ(c.alarm.Alarm_shutoff_delay, 300);
    // Off: the count, the samples' row and the test seconds are blanked.
    EXPECT_EQ(text_at(21, 40, 14), std::string(14, ' '));
    EXPECT_EQ(text_at(22, 39, 24), std::string(24, ' '));
    EXPECT_EQ(text_at(24, 10, 11), std::string(11, ' '));
    EXPECT_EQ(attr(22, 66), 7);
}

// Steps the test clock by hand with planted start and current times, so the limit is met exactly
// instead of wherever a control cycle happens to fall.
TEST_F(TestModes, TestClockEndsAPeriodOnlyPastOneHundredSixtySeconds) {
    struct Case {
        float start, now;
        int ticks;
        bool new_period;
    };
    // With 1000.4 and 1160.6 the plain difference is 160.2, but rounding first gives 1161 - 1000 =
    // 161 and ends the period. With 999.5 and 1160.5 the even neighbours are 1000 and 1160, so it
    // stays at 160. Across midnight, 86350 to 100 is 50 + 100 = 150.
    const Case cases[] = {
        {1000, 1160, 160, false},      {1000, 1161, 161, true},
        {1000.4f, 1160.6f, 161, true},  // each reading taken to whole seconds first
        {999.5f, 1160.5f, 160, false},  // halves go to the even neighbour
        {86350, 100, 150, false},       // a period across midnight counts on
        {86350, 111, 161, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.start) + " -> " + std::to_string(k.now));
        // A new house for each case keeps the count of finished tests and the beeps at zero
        // beforehand, which the checks below rely on.
        sim::House h(2025, 3, 3, Start);
        Controller& hc = h.controller;
        hc.test.Auto_test_flag = 1;
        hc.test.Test_start = k.start;
        hc.core.Now_seconds = k.now;
        test_clock_step(hc);
        EXPECT_EQ(hc.test.Test_ticks, k.ticks);
        EXPECT_EQ(hc.test.Tests_done, k.new_period ? 1 : 0);
        EXPECT_EQ(h.lines("BEEP").size(), k.new_period ? 1u : 0u);
        // The value of this cycle is shown, also when a new period began.
        EXPECT_EQ(row_text(hc.screen, 0, 24).substr(10, 5), number_text(k.ticks));
        EXPECT_EQ(cell_attr(hc.screen, 0, 24, 11), 13);
        // A new period starts from the clock's own reading, not from the Now_seconds planted
        // above; without one the start must stay untouched, unrounded fraction included.
        EXPECT_EQ(hc.test.Test_start, k.new_period ? clock_seconds(hc) : k.start);
    }

    sim::House h(2025, 3, 3, Start);
    h.controller.test.Tests_done = 32767;
    // 32767 is the largest 16-bit signed value; one more step must leave it there and not wrap to
    // a negative count.
    next_test_period(h.controller);
    EXPECT_EQ(h.controller.test.Tests_done, 32767) << "the count stops at its limit";
}

// Log lights is switched on before auto test so that the log has lines throughout the periods.
// Even at the longest length allowed below, two periods end by 2.5 + 2 * 163 = 328.5 s, well
// inside the 400 s run.
TEST_F(TestModes, PeriodsRepeatWithTheTicksOfEachLoggedFromItsStart) {
    house.at(1.5, [](sim::House& h) { h.press("down"); });
    house.at(2.5, [](sim::House& h) { h.press("left"); });
    house.run(400);

    std::vector<std::string> log = log_lines();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(text_of(log[1]), "System in auto test mode. ");
    EXPECT_EQ(text_of(log[2]), "System reset.");
    // A period begins at the restart and at each 2000 Hz beep.
    std::vector<double> starts = stamps("COM2", "System reset.");
    // The first reset is the start-up, before auto test was on, and begins no period. The second
    // is the restart that auto test causes.
    ASSERT_EQ(starts.size(), 2u);
    starts.erase(starts.begin());
    for (double s : stamps("BEEP", "2000 55")) starts.push_back(s);
    ASSERT_GE(starts.size(), 3u);
    // The first start ends nothing and each later one ends the period before it, so the count is
    // one less than the starts. It is derived from the transcript because the length of a period
    // may vary.
    EXPECT_EQ(c.test.Tests_done, static_cast<int>(starts.size()) - 1);
    EXPECT_EQ(text_at(21, 40, 11), "Test " + std::to_string(c.test.Tests_done) + " done");
    for (size_t i = 1; i < starts.size(); ++i) {
        EXPECT_GT(starts[i] - starts[i - 1], 120) << "period " << i;
        // The clock ends a period at 161 ticks at the latest; 163 allows for rounding and the
        // length of a cycle.
        EXPECT_LT(starts[i] - starts[i - 1], 163) << "period " << i;
    }

    int all_off = 0, last = -1;
    for (size_t i = 3; i < log.size(); ++i) {
        const std::string& l = log[i];
        SCOPED_TRACE(l);
        // Every line: time, the ticks field, the random field, the date.
        ASSERT_EQ(l.substr(8, 3), "  (");
        ASSERT_NE(l.find(")  [ "), std::string::npos);
        ASSERT_NE(l.find("]   03-03-2025    "), std::string::npos);
        int ticks = ticks_of(l);
        double at = timeline::stamp_seconds(l.substr(0, 8));
        // Log times are cut to whole seconds while transcript stamps have fractions. A period
        // begun at 163.6 s may log a line stamped 163; the extra second still assigns that line to
        // the new period. The starts are in rising order, so the last match wins.
        double start = starts[0];
        for (double s : starts)
            if (s <= at + 1) start = s;
        EXPECT_NEAR(ticks, at - start, 2.0);
        if (ticks < last) {
            EXPECT_LT(ticks, 60) << "a new period starts the ticks again";
        }
        last = ticks;
        if (text_of(l).rfind("All lights turned off.  ", 0) == 0) {
            ++all_off;
            EXPECT_GE(ticks, 120);
            EXPECT_LE(ticks, 123);
            EXPECT_EQ(text_of(l).substr(text_of(l).size() - 7), " cycles");
        }
    }
    // One such line for each period that ended: three starts mean two lines.
    EXPECT_EQ(all_off, static_cast<int>(starts.size()) - 1);
}

// Goes on, off and on again in one run, to show that the second opening adds to the debug file and
// that leaving the mode drops the faked input.
TEST_F(TestModes, SimulateOnMovesTheBoardAwayAndOpensTheDebugFiles) {
    house.at(2.5, [](sim::House& h) { h.press("right"); });
    house.at(5.5, [](sim::House& h) {
        Controller& hc = h.controller;
        EXPECT_EQ(hc.board.Board_port, 988);
        EXPECT_EQ(hc.board.Fake_sensor_byte, 255);
        EXPECT_EQ(hc.test.AD_debug_flag, 1);
        struct Element {
            int row, col;
            const char* text;
            int attr;
        };
        const Element on[] = {
            {3, 5, "-- TEST MENU, FAKE OUTPUT --", 14},
            {3, 40, "--- HOUSE STATUS, FAKE INPUT ---", 14},
            {2, 33, "A/D debug", 14},
            {4, 35, "Alt", 14},
            {5, 36, "1 = ", 14},
            {12, 36, "8 = ", 14},
            {16, 5, "Control test byte 0", 14},
            {17, 5, "Control status ", 7},
            {17, 20, "no board I/O", 14},
            {23, 66, " simulate I/O", 14},
        };
        // The table gives columns counted from 1, as cell_attr takes them, hence the - 1 for the
        // string index. Only the first cell of an element is checked for colour.
        for (const Element& e : on) {
            EXPECT_EQ(row_text(hc.screen, 0, e.row).substr(e.col - 1, std::string(e.text).size()), e.text);
            EXPECT_EQ(cell_attr(hc.screen, 0, e.row, e.col), e.attr) << e.text;
        }
        EXPECT_TRUE(write_ad_debug_line(hc, AdDebugFile::Readings, "reading"));
        EXPECT_TRUE(write_ad_debug_line(hc, AdDebugFile::Degrees, "degrees"));
        h.press("alt-1");
    });
    house.at(8.5, [](sim::House& h) { h.press("right"); });
    house.at(11.5, [](sim::House& h) {
        Controller& hc = h.controller;
        EXPECT_EQ(hc.board.Board_port, 896);
        EXPECT_EQ(hc.board.Fake_sensor_byte, 255) << "Alt-1's flip is forgotten";
        // With the mode off the write must report failure, and "lost" must be missing from the
        // file contents compared below.
        EXPECT_FALSE(write_ad_debug_line(hc, AdDebugFile::Readings, "lost"));
        h.press("right");
    });
    house.run(14);

    const std::string heading =
        "10:00:02  03-03-2025\r\n\r\nA/D chan      msb           lsb           volts         deg F\r\n";
    const std::string heading2 =
        "10:00:11  03-03-2025\r\n\r\nA/D chan      msb           lsb           volts         deg F\r\n";
    // The second heading follows the first reading, so reopening keeps what was there. The degrees
    // file gets no heading at all, just its one line.
    EXPECT_EQ(file("ciodas08.log"), heading + "reading\r\n" + heading2);
    EXPECT_EQ(file("ad_degs.log"), "degrees\r\n");
    // The door is logged as unlocked through Alt-1 and as locked again once the real sensors are
    // read after the mode goes off.
    std::vector<std::string> logged = texts();
    logged.erase(logged.begin());  // the start-up reset
    EXPECT_EQ(logged, (std::vector<std::string>{"System in simulate I/O test mode. ", "Kitchen Door UNLOCKED.",
                                                "System out of simulate I/O test mode. ", "Kitchen Door locked.",
                                                "System in simulate I/O test mode. "}));
    EXPECT_EQ(lines("BEEP").size(), 3u);
    EXPECT_EQ(lines("BOARD"), (std::vector<std::string>{"00000000"})) << "only the start-up reset reached the board";
}

// Texts that are replaced must cover the old ones: "Control byte sent 0" has the same 19
// characters as "Control test byte 0", and the status digit lands on column 20, where "no board
// I/O" began.
TEST_F(TestModes, SimulateOffBlanksItsElementsAndLeavesTheRealSensors) {
    house.at(2.5, [](sim::House& h) { h.press("right"); });
    house.at(4.5, [](sim::House& h) { h.press("right"); });
    house.run(7);
    EXPECT_EQ(text_at(2, 33, 9), std::string(9, ' '));
    EXPECT_EQ(text_at(3, 5, 28), "-------- TEST MENU ---------");
    EXPECT_EQ(attr(3, 5), 3);
    EXPECT_EQ(text_at(3, 40, 32), "-------- HOUSE STATUS --------- ");
    EXPECT_EQ(text_at(4, 35, 5), "     ");
    EXPECT_EQ(text_at(16, 5, 19), "Control byte sent 0");
    EXPECT_EQ(text_at(17, 5, 16), "Control status 0");
    EXPECT_EQ(attr(23, 66), 7);
}

TEST_F(TestModes, ADebugHeadingLostToAFullDiskStillSwitchesTheMode) {
    // The disk fills after start-up but before the key press, so the failure falls on the debug
    // files.
    house.at(2.2, [](sim::House& h) { h.disk.set_state(sim::DiskState::full); });
    house.at(2.5, [](sim::House& h) { h.press("right"); });
    house.run(5);
    EXPECT_EQ(c.test.Simulate_flag, 1);
    EXPECT_EQ(c.test.AD_debug_flag, 1);
    EXPECT_EQ(text_at(2, 33, 9), "A/D debug");
    EXPECT_FALSE(exists("ciodas08.log"));
    EXPECT_FALSE(exists("ad_degs.log"));
}

// With the door open at the board, simulate I/O off again picks the
// clearance up at its "OK" step: no new wait, the welcome follows.
TEST_F(TestModes, SimulateOffResumesTheDoorClearanceAtItsOkStep) {
    // 254 is set at second 0 and stays at the board throughout. Between 20.5 s and 23.5 s the
    // controller sees the faked 255 instead, and then finds the open door again.
    house.at(0, [](sim::House& h) { h.set_sensors(254); });
    house.at(20.5, [](sim::House& h) { h.press("right"); });
    house.at(23.5, [](sim::House& h) { h.press("right"); });
    house.run(35);
    std::vector<std::string> com1;
    for (const std::string& l : lines("COM1"))
        if (l != "\\n" && !l.empty() && l.rfind("System reset.", 0) != 0) com1.push_back(l);
    // The restart also leaves the clearance at "OK": one welcome at start.
    EXPECT_EQ(com1,
              (std::vector<std::string>{"WELCOME to 12 Lantern Hill Road", "WARNING: House alarmed, UNSAFE to enter.",
                                        "WELCOME to 12 Lantern Hill Road"}));
}

// Runs a second house without the key press as the reference, so any side effect on a screen cell,
// a device line or its timing shows up as a difference.
TEST_F(TestModes, LogLightsChangesOnlyTheBeepAndItsLabelColour) {
    sim::House quiet(2025, 3, 3, Start);
    {
        WorkDir own;  // its files apart from this house's
        quiet.run(6);
    }
    house.at(2.5, [](sim::House& h) { h.press("down"); });
    house.run(6);

    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            EXPECT_EQ(ch(row, col), cell_char(quiet.controller.screen, 0, row, col)) << row << "," << col;
            bool label = row == 24 && col >= 66 && col <= 76;
            EXPECT_EQ(attr(row, col), label ? 10 : cell_attr(quiet.controller.screen, 0, row, col))
                << row << "," << col;
        }
    std::vector<std::string> extra = house.transcript;
    ASSERT_EQ(extra.size(), quiet.transcript.size() + 1);
    // With this one line taken out the transcripts must match, stamps included: the key press may
    // not delay anything else.
    auto beep = std::find_if(extra.begin(), extra.end(),
                             [](const std::string& l) { return l.compare(sim::Stamp_width, 4, "BEEP") == 0; });
    ASSERT_NE(beep, extra.end());
    EXPECT_EQ(beep->substr(sim::Stamp_width), "BEEP 1000 55");
    extra.erase(beep);
    EXPECT_EQ(extra, quiet.transcript);
    EXPECT_EQ(log_lines().size(), 1u);
}

// A board that had a light on keeps it through simulate I/O; back on the
// board, a light test starts from the latch, not from what the empty
// address read meanwhile (255, every siren on).
TEST_F(TestModes, BackOnTheBoardTheLightTestsStartFromItsLatch) {
    house.at(2.5, [](sim::House& h) { h.press("F1"); });
    house.at(3.5, [](sim::House& h) { h.press("right"); });
    house.at(5.5, [](sim::House& h) { h.press("F5"); });
    house.at(7.5, [](sim::House& h) { h.press("right"); });
    house.at(9.5, [](sim::House& h) { h.press("F2"); });
    house.run(11);
    // F5 falls in the simulated stretch and adds no line here. F2 sets its bit beside the 00000001
    // left by F1, giving 00000011; a start from 255 would have carried the upper bits along.
    EXPECT_EQ(lines("BOARD"), (std::vector<std::string>{"00000000", "00000001", "00000011"}));
    EXPECT_EQ(lines("TUNE"), (std::vector<std::string>{"t200 l32 O3dgdgdgdg"}));
}

// The daily step finds a new season while simulating: start-up's season
// re-entry keeps the board address of the mode, so the reset that follows
// writes nothing to the board.
TEST_F(TestModes, ASeasonChangeWhileSimulatingLeavesTheBoardAlone) {
    // The run starts at 23:59 on April 30 and lasts 65 minutes, so it passes midnight into May
    // with simulate I/O on since 2.5 s. The single BOARD line expected is the start-up reset.
    sim::House h(2025, 4, 30, 23 * 3600.0 + 59 * 60);
    h.at(2.5, [](sim::House& x) { x.press("right"); });
    h.run(65 * 60);
    EXPECT_EQ(h.controller.core.Season_in_use, "-Summer-");
    EXPECT_EQ(h.controller.board.Board_port, 988);
    EXPECT_EQ(h.lines("BOARD").size(), 1u);
    EXPECT_EQ(row_text(h.controller.screen, 0, 3).substr(4, 28), "-- TEST MENU, FAKE OUTPUT --");
}

}  // namespace
