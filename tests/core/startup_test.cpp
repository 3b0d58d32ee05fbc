/*
 * Runs the simulated house through the controller's start-up, then reads the state that start-up
 * left: season, schedule rows, test offsets and constants. The first three tests take a Started,
 * whose constructor does the running, so they only compare. The last two take away a serial port
 * between building the house and its first run.
 */
#include <gtest/gtest.h>

#include "house/house.h"
#include "support/startup.h"
#include "support/workdir.h"

namespace {

struct Started {
    // Declared before the house, so the directory is there when the house is built and goes only
    // after it.
    WorkDir dir;
    sim::House house;
    Started(int month, int day) : house(2025, month, day, 12 * 3600.0) { house.run(Startup_seconds + 2.0); }
    const CoreState& core() const { return house.controller.core; }
};

}  // namespace

TEST(StartUp, SeasonFollowsTheMonth) {
    struct Case {
        int month;
        const char* season;
    };
    // First and last month of each season, so a limit shifted by one month fails; winter spans the
    // year's end, 11 to 1.
    const Case cases[] = {{1, "-Winter-"}, {2, "-Spring-"}, {4, "-Spring-"},  {5, "-Summer-"}, {7, "-Summer-"},
                          {8, "-Fall-"},   {10, "-Fall-"},  {11, "-Winter-"}, {12, "-Winter-"}};
    for (const Case& k : cases) {
        Started s(k.month, 15);
        EXPECT_EQ(s.core().Season, k.season) << k.month;
        EXPECT_EQ(s.core().Season_in_use, k.season) << k.month;
    }
}

TEST(StartUp, FanRowsAndTestOffsetsFollowTheSeason) {
    Started winter(12, 1);
    for (int row = 14; row <= 18; ++row) EXPECT_EQ(winter.core().Season_table[row], 0.0f) << row;
    // Offsets count 10 s per hour from 13:00, so a time of 0.0 gives (0 - 13) * 10 = -130. Row 18
    // holds the fan's temperature threshold, not a time.
    for (int row : {14, 15, 16, 17}) EXPECT_EQ(winter.core().Test_schedule_constants[row], -130) << row;
    EXPECT_EQ(winter.core().Test_schedule_constants[1], 30);    // 16.00
    EXPECT_EQ(winter.core().Test_schedule_constants[2], 64);    // 19.30 loses a second
    EXPECT_EQ(winter.core().Test_schedule_constants[6], 54);    // 18.30
    // 8.75 hours after 13:00 make 87.5 s; the fraction is cut off.
    EXPECT_EQ(winter.core().Test_schedule_constants[4], 87);    // 21.45
    EXPECT_EQ(winter.core().Test_schedule_constants[12], 120);  // 1.00 on the next day
    EXPECT_EQ(winter.core().Test_schedule_constants[13], 6);

    Started summer(6, 1);
    EXPECT_EQ(summer.core().Season_table[14], 15.00f);
    EXPECT_EQ(summer.core().Season_table[18], 80.0f);
    EXPECT_EQ(summer.house.controller.schedule.Fan_temp_threshold, 80);
    EXPECT_EQ(summer.core().Test_schedule_constants[14], 20);  // 15:00 is 20 s into the period
}

TEST(StartUp, IdentificationAndConstants) {
    Started s(3, 3);
    EXPECT_EQ(s.core().Program_revision, "rev 18j ");
    EXPECT_EQ(s.core().Program_date, "02-09-07");
    EXPECT_EQ(s.house.controller.board.Board_port, 896);
    EXPECT_EQ(s.house.controller.temp.AD_port, 816);
    EXPECT_EQ(s.house.controller.temp.Temp_source_flag, 1.0f);
    EXPECT_EQ(s.house.controller.temp.Temp_read_interval, 900.0f);
    EXPECT_EQ(s.house.controller.schedule.Event_window, 60);
    EXPECT_EQ(s.house.controller.alarm.Alarm_shutoff_delay, 300.0f);
    EXPECT_EQ(s.core().Bell_tune, "t240 l64 O4cc.cc.cc.cc.");
}

TEST(StartUp, WithoutComTwoTheControllerRuns) {
    WorkDir dir;
    sim::House h(2025, 3, 3, 12 * 3600.0);
    h.serial.com2_absent = true;
    h.run(5);
    EXPECT_TRUE(h.lines("COM2").empty());
    EXPECT_FALSE(h.lines("COM1").empty());
    EXPECT_EQ(h.controller.core.Season_in_use, "-Spring-");
}

TEST(StartUp, WithoutComOneItStopsBeforeAnythingElse) {
    WorkDir dir;
    sim::House h(2025, 3, 3, 12 * 3600.0);
    h.serial.com1_absent = true;
    // run() returns false when the start fails; the empty transcript shows that no device had any
    // output before that.
    EXPECT_FALSE(h.run(5));
    EXPECT_EQ(h.exit_status, 2);
    EXPECT_TRUE(h.transcript.empty());
    EXPECT_NE(h.start_error.find("COM1"), std::string::npos);
    EXPECT_TRUE(h.lines("COM").empty());
    EXPECT_TRUE(h.lines("BOARD").empty());
}
