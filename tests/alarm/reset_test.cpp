// The system reset and F9: everything off, the alarm cleared, the reset
// reported on the log and the door display, and what a still-open house
// does in the cycle after.
#include <gtest/gtest.h>

#include "board/board.h"
#include "support/timeline.h"
#include "support/workdir.h"

namespace {

using timeline::Cycles;

constexpr double Noon = 12 * 3600.0;
constexpr uint8_t Quiet = 255;
constexpr uint8_t Open_and_motion = 255 & ~2 & ~16;  // downstairs door, living room
constexpr int Sirens = Aux_bit | Bell_bit | Horn1_bit | Horn2_bit;

const char* const Stage_texts[] = {"Bell activated.", "Bell + Horn1 activated.", "Bell + Horn1 + Horn2 activated.",
                                   "Aux alarm activated."};

}  // namespace

TEST(SystemReset, F9DuringALevelTwoAlarm) {
    struct Case {
        const char* name;
        uint8_t sensors_at_f9;
        int outputs_after;  // in the cycles after F9
        int stage_logs;     // times each stage was logged
    };
    const Case cases[] = {
        // Quiet again: the level is already 0 but the sirens stay on until F9.
        {"house quiet again", Quiet, 0, 1},
        // Still open: the next cycle raises level 2 again, timed from the
        // first alarm, so every stage that had fired comes back at once.
        {"still open with motion", Open_and_motion, Sirens, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WorkDir dir;
        sim::House h(2025, 1, 15, Noon + 30);
        uint8_t at_f9 = k.sensors_at_f9;
        h.at(10, [](sim::House& x) { x.set_sensors(Open_and_motion); });
        h.at(60, [at_f9](sim::House& x) { x.set_sensors(at_f9); });
        h.at(70, [](sim::House& x) { x.press("F9"); });
        std::string markers, flags;
        int board_after_f9 = -1;
        h.at(70.5, [&](sim::House& x) {
            board_after_f9 = x.board.latch();
            for (int row = 9; row <= 12; ++row) markers += timeline::cells(x, row, 2, 2);
        });
        h.at(72, [&](sim::House& x) { flags = timeline::cells(x, 17, 40, 18) + timeline::cells(x, 18, 40, 20); });
        Cycles cycles(h, 0, 80);
        h.run(80);

        ASSERT_EQ(h.board.latch() & Sirens, k.outputs_after);
        EXPECT_EQ(board_after_f9, 0);
        EXPECT_EQ(markers, "        ");
        // The reset is logged and sent to the door display with the time.
        std::vector<double> resets = timeline::times_of(h, timeline::com2("System reset."));
        ASSERT_EQ(resets.size(), 2u);
        EXPECT_GT(resets[1], Noon + 100);
        EXPECT_LT(resets[1], Noon + 101);
        EXPECT_EQ(timeline::times_of(h, "COM1 System reset. 12:01 01-15-2025").size(), 1u);
        EXPECT_EQ(timeline::logged("System reset."), 2);
        for (const char* text : Stage_texts) EXPECT_EQ(timeline::logged(text), k.stage_logs) << text;
        if (k.outputs_after) {
            // Back in the first cycle after F9, all four at once.
            std::vector<double> on = timeline::switched(h, Sirens, true);
            ASSERT_EQ(on.size(), 2u);
            EXPECT_EQ(cycles.of(on[1]), cycles.of(resets[1]) + 1);
            EXPECT_EQ(h.controller.alarm.Alarm_level_flag, 2);
        } else {
            EXPECT_EQ(flags, "All_clear_flag  1 Alarm_level_flag  0 ");
            EXPECT_TRUE(timeline::times_of(h, "COM1 Alarm Condition. 12:00 01-15-2025").back() < resets[1]);
        }
        EXPECT_EQ(h.controller.board.Alarmed_sensor_events, 0);
    }
}

TEST(SystemReset, LeavesTheLoopsAndTheAlarmStartAsTheyAre) {
    WorkDir dir;
    sim::House h(2025, 1, 15, Noon);
    h.at(10, [](sim::House& x) { x.set_sensors(255 & ~4); });  // upstairs window, stays open
    float start_before = 0;
    h.at(100, [&](sim::House& x) {
        start_before = x.controller.alarm.Alarm_start;
        x.press("F9");
    });
    h.run(110);
    const AlarmState& a = h.controller.alarm;
    // The loops were given up before F9 and the window is still open: the
    // level-1 handler stays inactive, so nothing sounds again but the bell
    // cycles.
    EXPECT_EQ(a.Window_sensors_off_flag, 1);
    EXPECT_EQ(a.Alarm_level_flag, 1);
    EXPECT_EQ(a.All_clear_flag, 1);
    EXPECT_EQ(h.board.latch(), 0);
    EXPECT_EQ(timeline::logged("Bell activated."), 1);
    // With no handler running the all-clear cycles take the alarm start anew.
    EXPECT_GT(a.Alarm_start, start_before);
}
