#include <gtest/gtest.h>

#include "house/house.h"
#include "support/workdir.h"

namespace {

int count_lines(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(ControlLoop, RestartFlagDuringThePauseRerunsTheRestartPoint) {
    WorkDir dir;
    sim::House h(2025, 3, 3, 12 * 3600.0);
    h.at(2.0, [](sim::House& x) { x.set_sensors(254); });
    h.at(5.4, [](sim::House& x) { x.controller.core.Restart_flag = 1; });
    h.run(8);
    std::string log;
    ASSERT_TRUE(h.disk.read("house.log", log));
    EXPECT_EQ(count_lines(log, "System reset."), 2);
    EXPECT_EQ(h.controller.core.Restart_flag, 0);
    // Back at 255 after the restart, the unlocked door is seen as a change again.
    EXPECT_EQ(count_lines(log, "Kitchen Door UNLOCKED."), 2);
    EXPECT_EQ(h.controller.alarm.Door_step, 6);  // 5 at the restart, one cycle since
}

TEST(ControlLoop, TheLogListerRunsInTheCycleTheKeyWasPressed) {
    WorkDir dir;
    sim::House h(2025, 3, 3, 12 * 3600.0);
    h.at(3.5, [](sim::House& x) {
        x.press("up");
        x.press("up");
    });
    h.run(6);
    auto shells = h.lines("SHELL");
    ASSERT_EQ(shells.size(), 1u);
    EXPECT_EQ(shells[0].substr(sim::Stamp_width), "SHELL list house.log");
    EXPECT_LT(shells[0], "12:00:04.70");  // within the same second
    EXPECT_EQ(h.controller.log.View_log_flag, 0);
}

TEST(ControlLoop, CyclesTakeEighteenTicks) {
    WorkDir dir;
    sim::House h(2025, 3, 3, 12 * 3600.0);
    h.at(1, [](sim::House& x) { x.set_sensors(253); });  // downstairs open: an alarm message every cycle
    h.run(60);
    auto com1 = h.lines("COM1 Alarm");
    ASSERT_GT(com1.size(), 20u);
    // 18 ticks of the pause and the 0.1 s (2 ticks) of the message itself.
    auto seconds = [](const std::string& l) {
        return std::stod(l.substr(0, 2)) * 3600 + std::stod(l.substr(3, 2)) * 60 + std::stod(l.substr(6, 5));
    };
    double period = (seconds(com1.back()) - seconds(com1[1])) / static_cast<double>(com1.size() - 2);
    EXPECT_GT(period, 19.5 / 18.2065);
    EXPECT_LT(period, 21.5 / 18.2065);
}
