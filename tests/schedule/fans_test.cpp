// Fans and lights through the X-10 interface: the fans' season, interface
// and temperature conditions, F4 and F9, and the commands of the daily step.
#include <gtest/gtest.h>

#include "schedule/schedule.h"
#include "support/timeline.h"
#include "support/workdir.h"

namespace {

using timeline::Cycles;

constexpr double Hour = 3600;

std::vector<std::string> x10_commands(const sim::House& h) { return timeline::texts_of(h, "X10"); }

bool sent(const sim::House& h, const std::string& command) {
    for (const std::string& c : x10_commands(h))
        if (c == command) return true;
    return false;
}

}  // namespace

// Summer, 15:00: the living-room fan goes on unless the second floor's
// average is known and below 80 degrees F. A refusal leaves no trace, and
// the event stays due until its window closes.
TEST(Fans, TheLivingRoomFanWaitsForAWarmSecondFloor) {
    struct Case {
        const char* name;
        int16_t upstairs;
        int16_t upstairs_later;  // from 15:00:30
        bool on;
    };
    const Case cases[] = {
        {"79 F", 79, 79, false},
        {"80 F", 80, 80, true},
        {"no reading yet", 0, 0, true},
        {"warm within the window", 79, 80, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WorkDir dir;
        sim::House h(2025, 7, 10, 14 * Hour + 59 * 60 + 30);
        h.x10_at(0x378);
        int16_t first = k.upstairs, later = k.upstairs_later;
        // After start-up's first reading, which finds no A/D card.
        h.at(Startup_seconds, [first](sim::House& x) { x.controller.temp.LM335_avg[2] = first; });
        h.at(60, [later](sim::House& x) { x.controller.temp.LM335_avg[2] = later; });
        Cycles cycles(h, 0, 120);
        h.run(120);

        const ScheduleState& s = h.controller.schedule;
        EXPECT_EQ(sent(h, "4 11 20"), k.on);
        EXPECT_EQ(s.Control_events, k.on ? 1 : 0);
        EXPECT_EQ(s.On_enable[Living_fan], k.on ? 0 : 1);
        EXPECT_EQ(s.Off_enable[Living_fan], 1);
        EXPECT_EQ(timeline::cells(h, 2, 1, 7), k.on ? "fan8 on" : "       ");
        EXPECT_EQ(h.controller.log.Event_text, k.on ? "Living rm fan on." : "");
        EXPECT_EQ(timeline::house_log().size(), 1u);  // log lights off
        if (k.on) {
            EXPECT_EQ(timeline::attr(h, 2, 1), 12);
            std::vector<double> at = timeline::times_of(h, "X10 4 11 20");
            float from = k.upstairs == k.upstairs_later ? 54000.0f : 54030.0f;
            EXPECT_EQ(cycles.of(at[0]), [&] {
                for (size_t c = 0; c < cycles.now().size(); ++c)
                    if (cycles.now()[c] > from) return static_cast<int>(c);
                return -1;
            }());
        }
        EXPECT_EQ(h.board.latch(), 0);  // the control byte is not touched
    }
}

// F4 switches both fans on through the fan test bypass, and F9 switches
// them off again in every season; without an X-10 interface neither does
// anything to the fans.
TEST(Fans, F4AndF9SwitchTheFansOnlyThroughAnInterface) {
    struct Case {
        const char* name;
        int month;
        bool x10;
    };
    const Case cases[] = {
        {"winter", 1, true},
        {"summer", 7, true},
        {"winter, no interface", 1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WorkDir dir;
        sim::House h(2025, k.month, 10, 12 * Hour);
        if (k.x10) h.x10_at(0x378);
        int16_t events_after_f4 = -1;
        std::string note_after_f4;
        h.at(1, [](sim::House& x) {
            x.controller.test.Log_lights_flag = 1;
            x.press("F4");
        });
        h.at(10, [&](sim::House& x) {
            events_after_f4 = x.controller.schedule.Control_events;
            note_after_f4 = timeline::cells(x, 2, 1, 7);
            x.press("F9");
        });
        h.run(20);

        std::vector<std::string> fan_commands;
        for (const std::string& c : x10_commands(h))
            if (c == "4 11 20" || c == "4 14 20" || c == "4 11 28" || c == "4 14 28") fan_commands.push_back(c);
        if (k.x10) {
            EXPECT_EQ(fan_commands, (std::vector<std::string>{"4 11 20", "4 14 20", "4 11 28", "4 14 28"}));
            EXPECT_EQ(events_after_f4, 2);
            EXPECT_EQ(note_after_f4, "fan9 on");
            // Counted and logged before F9 sets the count to 0.
            EXPECT_EQ(timeline::logged("Living rm fan off."), 1);
            EXPECT_EQ(timeline::logged("Attic fan off."), 1);
        } else {
            EXPECT_TRUE(x10_commands(h).empty());
            EXPECT_EQ(events_after_f4, 0);
            EXPECT_EQ(note_after_f4, "       ");
            EXPECT_EQ(timeline::logged("Living rm fan off."), 0);
        }
        EXPECT_EQ(h.controller.schedule.Control_events, 0);
        EXPECT_EQ(h.controller.schedule.Fan_test_flag, 0);
        EXPECT_EQ(timeline::cells(h, 2, 1, 7), "       ");
        EXPECT_EQ(h.board.latch(), 0);
    }
}

// F9 sends the fans their off commands in a season with fan times; in one
// without, it switches off only a fan that is on (after F4), and otherwise
// counts, logs and sends nothing.
TEST(Fans, F9OutOfSeasonSwitchesOffOnlyAFanThatIsOn) {
    const std::vector<std::string> on = {"4 11 20", "4 14 20"}, off = {"4 11 28", "4 14 28"};
    auto then = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* name;
        int month;
        std::vector<const char*> keys;  // one every ten seconds
        std::vector<std::string> fan_commands;
        int offs_logged;
    };
    const Case cases[] = {
        {"winter, no fan on", 1, {"F9", "F9"}, {}, 0},
        {"winter, F4, then F9 twice", 1, {"F4", "F9", "F9"}, then(on, off), 1},
        {"summer, no fan on", 7, {"F9"}, off, 1},
        {"summer, F4, then F9 twice", 7, {"F4", "F9", "F9"}, then(then(on, off), off), 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WorkDir dir;
        sim::House h(2025, k.month, 10, 12 * Hour);
        h.x10_at(0x378);
        h.at(1, [](sim::House& x) { x.controller.test.Log_lights_flag = 1; });
        for (size_t i = 0; i < k.keys.size(); ++i)
            h.at(5 + 10.0 * static_cast<double>(i), [key = k.keys[i]](sim::House& x) { x.press(key); });
        h.run(5 + 10.0 * static_cast<double>(k.keys.size()));

        std::vector<std::string> fan_commands;
        for (const std::string& c : x10_commands(h))
            if (c.rfind("4 11 ", 0) == 0 || c.rfind("4 14 ", 0) == 0) fan_commands.push_back(c);
        EXPECT_EQ(fan_commands, k.fan_commands);
        EXPECT_EQ(timeline::logged("Living rm fan off."), k.offs_logged);
        EXPECT_EQ(timeline::logged("Attic fan off."), k.offs_logged);
        EXPECT_EQ(h.controller.schedule.Fan_on, (std::array<int16_t, 2>{0, 0}));
    }
}

// In winter the fans have no times: their events, which then lie in the
// first minute of the day, find the operations refusing.
TEST(Fans, WinterFanEventsAtMidnightDoNothing) {
    WorkDir dir;
    sim::House h(2025, 1, 15, 23 * Hour + 59 * 60 + 30);
    h.x10_at(0x378);
    h.run(2 * 60);
    EXPECT_FALSE(sent(h, "4 11 20"));
    EXPECT_FALSE(sent(h, "4 14 20"));
    EXPECT_FALSE(sent(h, "4 11 28"));
    EXPECT_EQ(h.controller.schedule.Control_events, 0);
    EXPECT_EQ(h.controller.schedule.On_enable[Living_fan], 1);
}

// A scheduled light with the interface: the command mirrors the switching
// and both markers show; the 1:00 step sends off to every light and fan.
TEST(Fans, LightsAreMirroredAndTheDailyStepSendsEverythingOff) {
    WorkDir dir;
    sim::House h(2025, 1, 15, 15 * Hour + 59 * 60);
    h.x10_at(0x378);
    // An adjustment of one second, so that the kitchen comes at 16:00:01.
    h.at(Startup_seconds + 1, [](sim::House& x) {
        x.controller.schedule.Random_max = 1;
        x.press("F9");
    });
    std::string markers;
    int x_attr = 0, star_attr = 0;
    h.at(90, [&](sim::House& x) {
        markers = timeline::cells(x, 6, 2, 2);
        x_attr = timeline::attr(x, 6, 2);
        star_attr = timeline::attr(x, 6, 3);
    });
    h.run(90.5);
    EXPECT_EQ(markers, "x*");
    EXPECT_EQ(x_attr, 12);
    EXPECT_EQ(star_attr, 14);
    EXPECT_TRUE(sent(h, "4 7 20"));
    std::vector<double> on = timeline::times_of(h, "X10 4 7 20");
    ASSERT_EQ(on.size(), 1u);
    EXPECT_GT(on[0], 16 * Hour + 1);
    EXPECT_LT(on[0], 16 * Hour + 3);

    WorkDir night_dir;
    sim::House night(2025, 1, 16, 59 * 60 + 30);
    night.x10_at(0x378);
    night.at(5, [](sim::House& x) { x.controller.schedule.On_enable[Attic_fan] = 0; });
    night.run(60);
    std::vector<std::string> after_one;
    for (const timeline::Stamped& l : timeline::stamped(night))
        if (l.at > Hour && l.entry.rfind("X10 ", 0) == 0) after_one.push_back(l.entry.substr(4));
    EXPECT_EQ(after_one, (std::vector<std::string>{"4 6 28", "4 7 28", "4 4 28", "4 5 28", "4 11 28", "4 14 28"}));
    // The fans' enable flags are left as they were.
    EXPECT_EQ(night.controller.schedule.On_enable[Attic_fan], 0);
    EXPECT_EQ(night.controller.schedule.Off_enable[Living_fan], 1);
}
