// The season check of the 1:00 step, which restarts the controller with the
// new season's table, and the compressed test periods of auto test.
#include <gtest/gtest.h>

#include "schedule/schedule.h"
#include "support/timeline.h"
#include "support/workdir.h"

namespace {

using timeline::Cycles;

constexpr double Hour = 3600;

}  // namespace

TEST(SeasonChange, TheNightAfterTheLastDayOfASeasonRestartsWithTheNewTable) {
    struct Case {
        int month, day;
        const char* before;
        const char* after;
        float kitchen_on;  // table row 1 of the season in use afterwards
        float fan_on;      // row 14
    };
    const Case cases[] = {
        {1, 31, "-Winter-", "-Spring-", 17.30f, 0},    {4, 30, "-Spring-", "-Summer-", 20.00f, 15.00f},
        {7, 31, "-Summer-", "-Fall-", 19.15f, 15.00f}, {10, 31, "-Fall-", "-Winter-", 16.00f, 0},
        {1, 15, "-Winter-", "-Winter-", 16.00f, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.after);
        WorkDir dir;
        // 23:59, the door unlocked: after a restart the sensor byte no longer
        // matches the 255 the restart assumes, so the unlocked door is
        // reported again.
        sim::House h(2025, k.month, k.day, 23 * Hour + 59 * 60);
        h.set_sensors(254);
        std::string season_before;
        h.at(30, [&](sim::House& x) { season_before = x.controller.core.Season_in_use; });
        h.run(62 * 60);
        bool changed = std::string(k.before) != k.after;

        EXPECT_EQ(season_before, k.before);
        const CoreState& core = h.controller.core;
        EXPECT_EQ(core.Season_in_use, k.after);
        EXPECT_EQ(core.Season_table[1], k.kitchen_on);
        EXPECT_EQ(core.Season_table[14], k.fan_on);
        EXPECT_EQ(h.controller.schedule.Fan_temp_threshold, k.fan_on ? 80 : 0);
        std::string shown = k.after;
        shown.resize(8, ' ');
        EXPECT_EQ(timeline::cells(h, 25, 13, 8), shown);

        std::vector<std::string> events;
        for (const std::string& l : timeline::house_log()) events.push_back(l.substr(24));
        std::vector<std::string> expected{"System reset.", "Kitchen Door UNLOCKED.", "System OK"};
        if (changed) {
            // The restart's reset leaves the 1:00 event done for the night.
            expected.push_back("System reset.");
            expected.push_back("Kitchen Door UNLOCKED.");
        }
        EXPECT_EQ(events, expected);
        EXPECT_EQ(h.controller.alarm.All_clear_flag, 1);
    }
}

// Auto test: the day squeezed into a period of about 120 s. The all-lights
// event comes 120 s after the period's start, and a cycle strictly between
// 123 and 124 s starts the next period (with one-second cycles it may miss
// that second, and then the period runs on).
TEST(AutoTest, TheRearmSecondStartsTheNextPeriod) {
    int periods_started = 0;
    for (double phase : {0.0, 0.25, 0.5, 0.75}) {
        SCOPED_TRACE(phase);
        WorkDir dir;
        sim::House h(2025, 1, 15, 12 * Hour + phase);
        h.controller.test.Auto_test_flag = 1;
        float first_start = 0;
        h.at(Startup_seconds + 0.9, [&](sim::House& x) { first_start = x.controller.test.Test_start; });
        Cycles cycles(h, 0, 150);
        h.run(150);

        const std::vector<float>& now = cycles.now();
        int rearm = -1;
        for (size_t c = 0; c < now.size(); ++c)
            if (now[c] > first_start + 123 && now[c] < first_start + 124) rearm = static_cast<int>(c);
        EXPECT_EQ(timeline::logged("System OK"), 1);
        std::vector<double> off = timeline::times_of(h, timeline::com2("System OK"));
        ASSERT_EQ(off.size(), 1u);
        EXPECT_EQ(cycles.of(off[0]), [&] {
            for (size_t c = 0; c < now.size(); ++c)
                if (now[c] > first_start + 120) return static_cast<int>(c);
            return -1;
        }());
        std::vector<double> beeps = timeline::times_of(h, "BEEP 2000 55");
        const TestModeState& t = h.controller.test;
        if (rearm < 0) {
            EXPECT_TRUE(beeps.empty());
            EXPECT_EQ(t.Tests_done, 0);
            EXPECT_EQ(t.Test_start, first_start);
            continue;
        }
        ++periods_started;
        ASSERT_EQ(beeps.size(), 1u);
        EXPECT_EQ(cycles.of(beeps[0]), rearm);
        EXPECT_EQ(t.Tests_done, 1);
        // The new period starts at the clock of the re-arm cycle, with the
        // test table laid out from there and a fresh adjustment of 1 to 6.
        EXPECT_NEAR(t.Test_start, now[rearm], 0.06);
        const ScheduleState& s = h.controller.schedule;
        EXPECT_EQ(s.All_off_time, t.Test_start + 120);
        EXPECT_EQ(s.Base_time[3], t.Test_start + 30);  // the kitchen's 16.00
        EXPECT_EQ(s.Event_time[3], s.Base_time[3] + s.Random_adjust);
        EXPECT_GE(s.Random_adjust, 1);
        EXPECT_LE(s.Random_adjust, 6);
        EXPECT_EQ(s.All_off_enable, 1);
    }
    EXPECT_GT(periods_started, 0);
}
