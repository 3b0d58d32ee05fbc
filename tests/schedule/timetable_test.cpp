// The daily timetable in virtual time: when the lights switch, how the
// random adjustment moves the events, the enable flags that make on and
// off alternate, and the strict event windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "board/board.h"
#include "schedule/schedule.h"
#include "support/timeline.h"
#include "support/workdir.h"

namespace {

using timeline::Cycles;

constexpr double Hour = 3600;
constexpr uint8_t Locked = 255;
constexpr uint8_t Unlocked = 254;

// The first cycle whose clock reading is past `t`.
int first_after(const Cycles& cycles, float t) {
    const std::vector<float>& now = cycles.now();
    for (size_t k = 0; k < now.size(); ++k)
        if (now[k] > t) return static_cast<int>(k);
    return -1;
}

// The schedule as each cycle left it.
struct Day {
    std::vector<int16_t> adjust;
    std::vector<std::array<float, Schedule_event_count + 1>> times;
    void operator()(sim::House& h) {
        adjust.push_back(h.controller.schedule.Random_adjust);
        times.push_back(h.controller.schedule.Event_time);
    }
};

}  // namespace

// The end of a winter evening with the house locked: back room off at
// 23:00:00, living room off 10 s later, bed room on 8 s after that without
// a new random adjustment, and off 60 s plus the adjustment drawn at the
// living room later.
TEST(Timetable, EndOfTheEveningIsFixedAndTheBedRoomFollows) {
    auto evening = [](std::vector<std::string>& transcript, bool check) {
        WorkDir dir;
        sim::House h(2025, 1, 15, 22 * Hour + 59 * 60);
        h.at(5, [](sim::House& x) {
            x.press("F1");
            x.press("F3");
        });
        Day day;
        Cycles cycles(h, 0, 40 * 60, [&day](sim::House& x) { day(x); });
        h.run(40 * 60);
        transcript = h.transcript;
        if (!check) return;

        int back = first_after(cycles, 82800), living = first_after(cycles, 82810), bed_on = first_after(cycles, 82818);
        std::vector<double> back_off = timeline::switched(h, Backroom_light_bit, false);
        std::vector<double> living_off = timeline::switched(h, Living_light_bit, false);
        std::vector<double> bed = timeline::switched(h, Bedroom_light_bit, true);
        std::vector<double> bed_off = timeline::switched(h, Bedroom_light_bit, false);
        ASSERT_EQ(back_off.size(), 1u);
        ASSERT_EQ(living_off.size(), 1u);
        ASSERT_EQ(bed.size(), 1u);
        ASSERT_EQ(bed_off.size(), 1u);
        EXPECT_EQ(cycles.of(back_off[0]), back);
        EXPECT_EQ(cycles.of(living_off[0]), living);
        EXPECT_EQ(cycles.of(bed[0]), bed_on);
        // Each light switched off draws a new adjustment; the bed room going
        // on does not.
        EXPECT_NE(day.adjust[back], day.adjust[back - 1]);
        EXPECT_NE(day.adjust[living], day.adjust[living - 1]);
        EXPECT_EQ(day.adjust[bed_on], day.adjust[bed_on - 1]);
        float bed_off_time = 82878.0f + day.adjust[living];
        EXPECT_EQ(day.times[bed_on][14], bed_off_time);
        EXPECT_LE(bed_off_time, 84678.0f);  // 23:31:18 at the latest
        EXPECT_EQ(cycles.of(bed_off[0]), first_after(cycles, bed_off_time));
        EXPECT_NE(h.controller.schedule.Random_adjust, day.adjust[living]);

        EXPECT_EQ(h.controller.schedule.Control_events, 4);
        EXPECT_EQ(timeline::cells(h, 18, 5, 24), "Daily control events  4 ");
        EXPECT_EQ(timeline::cells(h, 8, 2, 2), "  ");
        // Log lights off: the switchings are counted, not logged.
        EXPECT_EQ(timeline::house_log().size(), 1u);
        EXPECT_EQ(h.controller.log.Event_text, "Bed room light off.");
    };
    std::vector<std::string> first, second;
    evening(first, true);
    evening(second, false);
    // The generator is reseeded from the clock: the same evening again.
    EXPECT_EQ(first, second);
}

// The first switching of a winter afternoon comes at 16:00 plus the
// adjustment drawn at the start, and redraws it for the next event.
TEST(Timetable, EachEventIsShiftedByTheAdjustmentOfTheSwitchingBefore) {
    WorkDir dir;
    sim::House h(2025, 1, 15, 15 * Hour + 59 * 60);
    Day day;
    Cycles cycles(h, 0, 80 * 60, [&day](sim::House& x) { day(x); });
    h.run(80 * 60);

    std::vector<double> kitchen = timeline::switched(h, Kitchen_light_bit, true);
    std::vector<double> back = timeline::switched(h, Backroom_light_bit, true);
    ASSERT_EQ(kitchen.size(), 1u);
    ASSERT_EQ(back.size(), 1u);
    int k = cycles.of(kitchen[0]);
    int b = cycles.of(back[0]);
    int16_t drawn_at_start = day.adjust[0];
    EXPECT_EQ(k, first_after(cycles, 57600.0f + drawn_at_start));
    int16_t drawn_at_kitchen = day.adjust[k];
    EXPECT_NE(drawn_at_kitchen, drawn_at_start);
    const float back_base = h.controller.schedule.Base_time[5];  // 16.45 in single precision
    EXPECT_NEAR(back_base, 60300.0f, 0.01f);
    EXPECT_EQ(day.times[k][5], back_base + drawn_at_kitchen);
    EXPECT_EQ(b, first_after(cycles, back_base + drawn_at_kitchen));
    for (int16_t r : day.adjust) {
        EXPECT_GE(r, 1);
        EXPECT_LE(r, 1800);
    }
    // The markers of a light switched on, without X-10.
    EXPECT_EQ(timeline::cells(h, 6, 2, 2), " *");
    EXPECT_EQ(timeline::attr(h, 6, 3), 14);
}

// Lights switch only while the house is locked: an unlocked evening misses
// its events, and a light left waiting for its off event is switched off by
// the 1:00 step, which leaves its enable flags alone: its next on event
// still waits for an off event.
TEST(Timetable, AnUnlockedEveningIsMissedAndTheDailyStepEndsIt) {
    WorkDir dir;
    sim::House h(2025, 1, 15, 15 * Hour + 58 * 60);
    h.at(2 * Hour + 2 * 60, [](sim::House& x) { x.set_sensors(Unlocked); });  // 18:00
    h.at(6 * Hour + 32 * 60, [](sim::House& x) { x.set_sensors(Locked); });   // 22:30
    h.run(9 * Hour + 5 * 60);                                                 // to 01:03

    for (const timeline::BoardWrite& w : timeline::board_writes(h))
        EXPECT_FALSE(w.at > 18 * Hour + 60 && w.at < 22 * Hour + 30 * 60) << w.at;
    // The kitchen went on in the afternoon; both its off events fell in the
    // unlocked evening, so it stayed on until 1:00.
    std::vector<double> on = timeline::switched(h, Kitchen_light_bit, true);
    std::vector<double> off = timeline::switched(h, Kitchen_light_bit, false);
    ASSERT_EQ(on.size(), 1u);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_GT(on[0], 16 * Hour);
    EXPECT_LT(on[0], 16 * Hour + 31 * 60);
    EXPECT_GT(off[0], 25 * Hour);
    EXPECT_LT(off[0], 25 * Hour + 2);
    const ScheduleState& s = h.controller.schedule;
    EXPECT_EQ(s.On_enable[Kitchen_light], 0);
    EXPECT_EQ(s.Off_enable[Kitchen_light], 1);
    EXPECT_EQ(timeline::logged("System OK"), 1);
}

// In summer the second living-room on time (20.30) comes before the first
// (21.15): the light goes on once, at 20:30 plus the adjustment, off at
// 22:00 plus the adjustment, and the 23:00:10 off event finds it done. The
// adjustment range is cut to one second (and F9 draws anew) so that no
// redraw can move an event out of the way.
TEST(Timetable, SummerLivingRoomUsesItsEarlierSecondOnTime) {
    WorkDir dir;
    sim::House h(2025, 6, 15, 20 * Hour + 29 * 60);
    h.at(Startup_seconds + 1, [](sim::House& x) {
        x.controller.test.Log_lights_flag = 1;
        x.controller.schedule.Random_max = 1;
        x.press("F9");
    });
    Cycles cycles(h, 0, 2 * Hour + 35 * 60);
    h.run(2 * Hour + 35 * 60);

    const ScheduleState& s = h.controller.schedule;
    ASSERT_EQ(s.Random_adjust, 1);
    EXPECT_NEAR(s.Base_time[2], 73800.0f, 0.01f);
    EXPECT_NEAR(s.Base_time[8], 79200.0f, 0.01f);
    std::vector<double> on = timeline::switched(h, Living_light_bit, true);
    std::vector<double> off = timeline::switched(h, Living_light_bit, false);
    ASSERT_EQ(on.size(), 1u);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(cycles.of(on[0]), first_after(cycles, s.Base_time[2] + 1));
    EXPECT_EQ(cycles.of(off[0]), first_after(cycles, s.Base_time[8] + 1));
    EXPECT_EQ(timeline::logged("Living room light on."), 1);
    EXPECT_EQ(timeline::logged("Living room light off."), 1);
    // The other rooms end the evening as every day.
    EXPECT_EQ(timeline::logged("Backroom light off."), 2);
    EXPECT_EQ(timeline::logged("Bed room light on."), 1);
    EXPECT_EQ(timeline::logged("Bed room light off."), 1);
}

// The 1:00 step: all lights off, one log line a day, the count reset, and
// the event armed again only in the half minute 1:01:30 to 1:02:00.
TEST(Timetable, DailyStepAtOneLogsTheDayAndRearmsHalfAMinuteLater) {
    struct Case {
        int16_t log_lights;
        int16_t switchings;
        const char* line;
    };
    const Case cases[] = {
        {0, 16, "System OK"},
        {1, 16, "All lights turned off.   16 cycles"},
        {1, 5, "All lights turned off.   5 cycles"},
        {1, 123, "All lights turned off.   123 cycles"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        WorkDir dir;
        sim::House h(2025, 1, 16, 59 * 60);
        h.at(1, [&k](sim::House& x) {
            x.controller.test.Log_lights_flag = k.log_lights;
            x.controller.schedule.Control_events = k.switchings;
            x.press("F1");
            x.press("F2");
        });
        // Disarmed again after the half minute, it stays so.
        h.at(3730 - 59 * 60, [](sim::House& x) { x.controller.schedule.All_off_enable = 0; });
        std::vector<int16_t> armed;
        Cycles cycles(h, 0, 4 * 60, [&armed](sim::House& x) { armed.push_back(x.controller.schedule.All_off_enable); });
        h.run(4 * 60);

        std::vector<double> off = timeline::switched(h, Living_light_bit | Kitchen_light_bit, false);
        ASSERT_EQ(off.size(), 1u);
        EXPECT_EQ(cycles.of(off[0]), first_after(cycles, 3600.0f));
        EXPECT_EQ(timeline::logged(k.line), 1);
        EXPECT_EQ(h.controller.schedule.Control_events, 0);
        for (int row = 5; row <= 8; ++row) EXPECT_EQ(timeline::cells(h, row, 2, 2), "  ") << row;

        int rearmed = first_after(cycles, 3690.0f);
        ASSERT_GT(rearmed, 0);
        EXPECT_LT(cycles.now()[rearmed], 3720.0f);
        int disarmed = first_after(cycles, 3730.0f);
        for (size_t c = cycles.of(off[0]); c < armed.size(); ++c)
            EXPECT_EQ(armed[c], static_cast<int>(c) >= rearmed && static_cast<int>(c) < disarmed ? 1 : 0) << c;
    }
}

// The values Random_adjust takes, looked at every half second (more often
// than the cycles come) once start-up has drawn the first.
class AdjustWatch {
public:
    explicit AdjustWatch(sim::House& h) {
        h.at(5, [this](sim::House& x) { look_soon(x); });
    }
    std::set<int16_t> values;

private:
    void look_soon(sim::House& h) {
        h.at(0.5, [this](sim::House& x) {
            values.insert(x.controller.schedule.Random_adjust);
            look_soon(x);
        });
    }
};

struct Week {
    const char* season;
    int month, day;
    friend void PrintTo(const Week& w, std::ostream* os) { *os << w.season; }
};

class LockedWeek : public ::testing::TestWithParam<Week> {};

// A week with the house locked: presence simulation works only if no
// evening repeats one before it, even while the cycle keeps step with the
// clock tick and draws at the same times of day.
TEST_P(LockedWeek, NoEveningRepeatsAnEarlierOne) {
    WorkDir dir;
    sim::House h(2025, GetParam().month, GetParam().day, 12 * Hour);
    h.x10_at(0x378);
    AdjustWatch adjust(h);
    h.run(7 * 24 * Hour);

    // Each evening (2:00 to 2:00 the next day) as its switchings: the time
    // since its 2:00, to the hundredth of a second, and the new byte.
    std::vector<std::vector<std::pair<long, int>>> evenings(7);
    int last = 0;
    for (const timeline::BoardWrite& w : timeline::board_writes(h)) {
        if (w.byte == last) continue;
        last = w.byte;
        long day = std::lround(std::floor((w.at - 2 * Hour) / (24 * Hour)));
        if (day >= 0 && day < 7)
            evenings[day].push_back({std::lround((w.at - 2 * Hour - day * 24 * Hour) * 100), w.byte});
    }
    // The draws of the evening decide how many switchings it has: from 8 to
    // 12, depending on the start.
    for (size_t d = 0; d < evenings.size(); ++d) {
        EXPECT_GE(evenings[d].size(), 8u) << "evening " << d;
        for (size_t e = 0; e < d; ++e) EXPECT_NE(evenings[d], evenings[e]) << "evenings " << e << " and " << d;
    }
    ASSERT_FALSE(adjust.values.empty());
    EXPECT_GE(*adjust.values.begin(), 1);
    EXPECT_LE(*adjust.values.rbegin(), 1800);
}

INSTANTIATE_TEST_SUITE_P(Seasons, LockedWeek,
                         ::testing::Values(Week{"winter", 1, 6}, Week{"spring", 3, 3}, Week{"summer", 6, 2}),
                         [](const ::testing::TestParamInfo<Week>& p) { return std::string(p.param.season); });

// Auto test draws from 1 to 6, period after period.
TEST(Timetable, AutoTestAdjustmentsStayInOneToSix) {
    WorkDir dir;
    sim::House h(2025, 1, 15, 12 * Hour);
    h.controller.test.Auto_test_flag = 1;
    AdjustWatch adjust(h);
    h.run(30 * 60);
    EXPECT_GE(h.controller.test.Tests_done, 3);
    EXPECT_GE(adjust.values.size(), 3u);
    EXPECT_GE(*adjust.values.begin(), 1);
    EXPECT_LE(*adjust.values.rbegin(), 6);
}

// A reset after the 1:00 step while its window is still open leaves the step
// done for the night: one daily line, one round of X-10 off commands, and
// the event armed again in the re-arm half minute as every night.
TEST(Timetable, TheDailyStepRunsOnceANightWhenAResetFallsInItsWindow) {
    struct Case {
        const char* name;
        int month, day;
        double start;  // time of day
        double f9;     // seconds after the start, 0 for none
        int resets;    // "System reset." lines
        const char* season;
    };
    const Case cases[] = {
        // 31 January to 1 February: the step finds spring and restarts.
        {"season change", 1, 31, 23 * Hour + 59 * 60, 0, 2, "-Spring-"},
        {"F9 at 1:00:20", 1, 16, 59 * 60, 80, 2, "-Winter-"},
        // Not a reset after the step: the controller starting in the window
        // runs it.
        {"started at 1:00:30", 1, 16, Hour + 30, 0, 1, "-Winter-"},
    };
    // Off to the four lights and the two fans.
    const std::vector<std::string> all_off = {"4 6 28", "4 7 28", "4 4 28", "4 5 28", "4 11 28", "4 14 28"};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WorkDir dir;
        sim::House h(2025, k.month, k.day, k.start);
        h.x10_at(0x378);
        if (k.f9 > 0) h.at(k.f9, [](sim::House& x) { x.press("F9"); });
        double to = Hour + 3 * 60 - k.start;
        h.run(to < 0 ? to + 24 * Hour : to);  // to 1:03

        EXPECT_EQ(timeline::logged("System OK"), 1);
        EXPECT_EQ(timeline::logged("System reset."), k.resets);
        std::vector<std::string> x10 = timeline::texts_of(h, "X10");
        int rounds = 0;
        for (size_t i = 0; i + all_off.size() <= x10.size(); ++i)
            if (std::equal(all_off.begin(), all_off.end(), x10.begin() + static_cast<long>(i))) ++rounds;
        EXPECT_EQ(rounds, 1);
        EXPECT_EQ(h.controller.schedule.All_off_enable, 1);
        EXPECT_EQ(h.controller.core.Season_in_use, k.season);
    }
}

// An event fires only strictly inside its window. Two runs of a quiet
// winter noon: the first learns the cycle times, the second sets the
// kitchen's on time so that a cycle's reading is exactly the window's start
// (it must fire one cycle later) or exactly its end (it must not fire), or
// widens the window of an event that has passed so that it reaches the
// reading again (it fires at once): a change after many quiet cycles.
TEST(Timetable, EventWindowsAreStrictAtBothEnds) {
    std::vector<float> now;
    {
        WorkDir dir;
        sim::House learn(2025, 1, 15, 12 * Hour);
        Cycles cycles(learn, 0, 30);
        learn.run(30);
        now = cycles.now();
    }
    const int m = 15;
    struct Case {
        const char* name;
        float event_time;
        int time_set;    // after this cycle
        int16_t window;  // after cycle m - 1; 0: as it is (60 s)
        int fired;       // cycle, -1 for never
    };
    const Case cases[] = {
        {"reading equals the event time", now[m], m - 1, 0, m + 1},
        {"reading equals the window's end", now[m] - 60, m - 1, 0, -1},
        {"a wider window reaches the reading", now[m] - 90, 2, 120, m},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WorkDir dir;
        sim::House h(2025, 1, 15, 12 * Hour);
        float event_time = k.event_time;
        int16_t window = k.window;
        h.at(now[k.time_set] + 0.5 - 12 * Hour,
             [event_time](sim::House& x) { x.controller.schedule.Event_time[3] = event_time; });
        h.at(now[m - 1] + 0.5 - 12 * Hour, [window](sim::House& x) {
            ASSERT_EQ(x.controller.schedule.Event_window, 60);
            if (window) x.controller.schedule.Event_window = window;
        });
        Cycles cycles(h, 0, 30);
        h.run(30);
        ASSERT_EQ(cycles.now()[m], now[m]);
        std::vector<double> on = timeline::switched(h, Kitchen_light_bit, true);
        if (k.fired < 0) {
            EXPECT_TRUE(on.empty());
        } else {
            ASSERT_EQ(on.size(), 1u);
            EXPECT_EQ(cycles.of(on[0]), k.fired);
        }
    }
}
