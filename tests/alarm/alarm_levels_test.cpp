// Alarm levels and siren stages in virtual time: when each stage comes in,
// how often it is logged, the door and window loops given up after a
// minute, the bell cycles and the automatic shutoff.
#include <gtest/gtest.h>

#include "board/board.h"
#include "clock/timecalc.h"
#include "support/timeline.h"
#include "support/workdir.h"

namespace {

using timeline::Cycles;
using timeline::FieldHistory;

constexpr double Noon = 12 * 3600.0;
constexpr uint8_t Upstairs_open = 255 & ~4;
constexpr uint8_t Downstairs_open = 255 & ~2;
constexpr uint8_t Living_motion = 255 & ~16;
constexpr uint8_t Kitchen_motion = 255 & ~64;

struct Stage {
    const char* text;
    int bits;  // the outputs this stage adds
    float delay;
};

const Stage Bell{"Bell activated.", Bell_bit, 5};
const Stage Horn1{"Bell + Horn1 activated.", Horn1_bit, 10};
const Stage Horns{"Bell + Horn1 + Horn2 activated.", Horn2_bit, 15};
const Stage Aux{"Aux alarm activated.", Aux_bit, 45};

// The alarm time of cycle k, measured as the level handlers measure it.
float alarm_time(const Cycles& cycles, const sim::House& h, int k) {
    return timeline::since(h.controller.alarm.Alarm_start, cycles.now()[k]);
}

}  // namespace

TEST(AlarmLevels, EachStageComesInTheFirstCyclePastItsDelayAndIsLoggedOnce) {
    struct Case {
        const char* name;
        double start;
        uint8_t sensors;
        int level;
        std::vector<Stage> stages;
        const char* alarm_message;
    };
    const Case cases[] = {
        {"upstairs window", Noon, Upstairs_open, 1, {Bell}, "Alarm Condition. 12:00 01-15-2025"},
        {"downstairs door and motion",
         Noon,
         Downstairs_open & Living_motion,
         2,
         {Bell, Horn1, Horns, Aux},
         "Alarm Condition. 12:00 01-15-2025"},
        {"motion alone", Noon, Kitchen_motion, 0, {}, ""},
        // Opened three seconds before midnight: every stage falls after it.
        {"door and motion at midnight",
         86400 - 13,
         Downstairs_open & Living_motion,
         2,
         {Bell, Horn1, Horns, Aux},
         "Alarm Condition. 23:59 01-15-2025"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WorkDir dir;
        sim::House h(2025, 1, 15, k.start);
        uint8_t sensors = k.sensors;
        h.at(10, [sensors](sim::House& x) { x.set_sensors(sensors); });
        Cycles cycles(h, 0, 60);
        h.run(60);

        int opened = cycles.of(k.start + 10) + 1;  // the first cycle that read the sensors
        ASSERT_GT(opened, 1);
        int all_outputs = 0;
        for (const Stage& s : k.stages) {
            SCOPED_TRACE(s.text);
            all_outputs |= s.bits;
            EXPECT_EQ(timeline::logged(s.text), 1);
            std::vector<double> on = timeline::switched(h, s.bits, true);
            ASSERT_EQ(on.size(), 1u);
            int first = cycles.of(on[0]);
            EXPECT_GT(alarm_time(cycles, h, first), s.delay);
            EXPECT_LE(alarm_time(cycles, h, first - 1), s.delay);
        }
        if (k.stages.empty()) {
            EXPECT_TRUE(timeline::switched(h, 0xFF, true).empty());
            EXPECT_EQ(h.controller.alarm.All_clear_flag, 1);
        } else {
            // Timed from the last all-clear cycle before the opening.
            EXPECT_EQ(h.controller.alarm.Alarm_start, cycles.now()[opened - 1]);
            EXPECT_EQ(h.board.latch(), all_outputs);
            EXPECT_EQ(h.controller.alarm.All_clear_flag, 0);
        }
        EXPECT_EQ(h.controller.alarm.Alarm_level_flag, k.level);
        EXPECT_EQ(timeline::cells(h, 18, 40, 20), "Alarm_level_flag  " + std::to_string(k.level) + " ");

        // The door display hears the alarm once in every cycle after the
        // one that raised it, and never without an alarm.
        std::vector<double> messages;
        for (const timeline::Stamped& l : timeline::stamped(h))
            if (l.entry.rfind("COM1 Alarm Condition.", 0) == 0) {
                EXPECT_EQ(l.entry, std::string("COM1 ") + k.alarm_message);
                messages.push_back(l.at);
            }
        if (k.level == 0) {
            EXPECT_TRUE(messages.empty());
        } else {
            for (size_t c = opened + 1; c < cycles.now().size(); ++c) {
                int n = 0;
                for (double m : messages) n += cycles.of(m) == static_cast<int>(c) - 1;
                EXPECT_EQ(n, 1) << "cycle " << c;
            }
        }
    }
}

namespace {

// hh:mm of a time of day.
std::string hhmm(double seconds) {
    char buf[16];
    int s = static_cast<int>(seconds) % 86400;
    std::snprintf(buf, sizeof buf, "%02d:%02d", s / 3600, s / 60 % 60);
    return buf;
}

// A number as the console prints it, padded with blanks to `width`.
std::string field(int n, size_t width) {
    std::string s = " " + std::to_string(n) + " ";
    s.resize(width, ' ');
    return s;
}

void loops_given_up_then_shutoff(double begin, const std::string& reset_date) {
    WorkDir dir;
    sim::House h(2025, 1, 15, begin);
    h.at(10, [](sim::House& x) { x.set_sensors(Upstairs_open); });
    Cycles cycles(h, 0, 450);
    FieldHistory countdown(h, 13, 65, 5, 0, 450);
    std::string shutoff_field;
    int shutoff_colour = 0;
    float shown_elapsed = 0;
    float start = 0;  // refreshed again once the reset has cleared the alarm
    h.at(200, [&](sim::House& x) {
        start = x.controller.alarm.Alarm_start;
        shutoff_field = timeline::cells(x, 19, 60, 5);
        shutoff_colour = timeline::attr(x, 19, 61);
        shown_elapsed = x.controller.alarm.Alarm_elapsed;
    });
    h.run(450);
    const std::vector<float>& now = cycles.now();
    using timeline::since;

    // Given up in the first cycle whose alarm time passes 60 s.
    int given_up = cycles.of(begin + 10) + 1;
    while (given_up < static_cast<int>(now.size()) && !(since(start, now[given_up]) > 60.0f)) ++given_up;
    ASSERT_LT(given_up, static_cast<int>(now.size()));

    // Bell cycles: the first 59 cycles after the loops were given up, then
    // every 60 cycles, each with the bell on for 3 s.
    std::vector<double> cycled = timeline::times_of(h, timeline::com2("Cycle bell."));
    ASSERT_GE(cycled.size(), 3u);
    EXPECT_EQ(cycles.of(cycled[0]), given_up + 59);
    // The bell goes on as the cycle starts, and off 3 s after the cycle was
    // logged (the log line's serial pause comes in between). The level-1
    // bell that rang from 5 s on stays on until the first cycle ends it.
    std::vector<double> bell_on = timeline::switched(h, Bell_bit, true);
    std::vector<double> bell_off = timeline::switched(h, Bell_bit, false);
    ASSERT_EQ(bell_on.size(), cycled.size());
    ASSERT_EQ(bell_off.size(), cycled.size());
    EXPECT_LT(bell_on[0], cycled[0] - 50);
    for (size_t i = 0; i < cycled.size(); ++i) {
        if (i > 0) {
            EXPECT_NEAR(bell_on[i], cycled[i] - 0.11, 0.02) << i;
        }
        EXPECT_NEAR(bell_off[i] - cycled[i], 3.02, 0.02) << i;
    }
    EXPECT_EQ(timeline::logged("Bell activated."), 1);
    EXPECT_EQ(timeline::logged("Cycle bell."), static_cast<int>(cycled.size()));

    // The countdown beside "Window sensors inactive. ".
    std::vector<std::string> expected{"     "};
    for (int n = 59; n >= 0; --n) expected.push_back(field(n, 5));
    ASSERT_GE(countdown.values.size(), expected.size());
    for (size_t i = 1; i < expected.size(); ++i) EXPECT_EQ(countdown.values[i], expected[i]) << i;
    EXPECT_EQ(countdown.values[expected.size()], " 59  ");
    EXPECT_EQ(timeline::cells(h, 13, 40, 25), "Window sensors inactive. ");
    EXPECT_EQ(timeline::attr(h, 13, 40), 12);

    // Quiet for the shutoff delay after the last level-1 run: the system
    // resets itself, once.
    std::vector<double> resets = timeline::times_of(h, timeline::com2("System reset."));
    ASSERT_EQ(resets.size(), 2u);
    int reset = cycles.of(resets[1]);
    EXPECT_GT(since(now[given_up], now[reset]), 300.0f);
    EXPECT_LE(since(now[given_up], now[reset - 1]), 300.0f);
    EXPECT_EQ(timeline::times_of(h, "COM1 System reset. " + hhmm(now[reset]) + " " + reset_date).size(), 1u);
    EXPECT_EQ(timeline::logged("System reset."), 2);
    // Bell cycles come 60 cycles apart; the reset reloads the count, and
    // its own cycle counts the first pass.
    for (size_t i = 1; i < cycled.size(); ++i) {
        bool after_reset = cycled[i - 1] < resets[1] && resets[1] < cycled[i];
        if (after_reset) EXPECT_EQ(cycles.of(cycled[i]) - reset, 59) << i;
        else EXPECT_EQ(cycles.of(cycled[i]) - cycles.of(cycled[i - 1]), 60) << i;
    }
    EXPECT_GT(cycled.back(), resets[1]);
    // While it ran the countdown showed in green.
    EXPECT_EQ(shutoff_field, field(300 - static_cast<int>(round_even(shown_elapsed)), 5));
    EXPECT_EQ(shutoff_colour, 10);

    // After the reset the window is still open and the loops still given
    // up: the level-1 handler stays inactive and only the bell cycles sound
    // (every bell-on above is a cycle's).
    EXPECT_EQ(h.controller.alarm.Alarm_level_flag, 1);
    EXPECT_EQ(timeline::logged("Bell activated."), 1);
}

}  // namespace

TEST(AlarmLevels, LoopsGivenUpAfterAMinuteThenBellCyclesAndTheShutoff) {
    // At noon, and late enough that the shutoff comes after midnight.
    for (double begin : {Noon, 86400.0 - 210}) {
        SCOPED_TRACE(begin);
        loops_given_up_then_shutoff(begin, begin == Noon ? "01-15-2025" : "01-16-2025");
    }
}

TEST(AlarmLevels, MotionAfterTheLoopsWereGivenUpRaisesLevelThree) {
    WorkDir dir;
    sim::House h(2025, 1, 15, Noon);
    h.at(10, [](sim::House& x) { x.set_sensors(Upstairs_open); });
    h.at(80, [](sim::House& x) { x.set_sensors(Upstairs_open & Living_motion); });
    h.at(90, [](sim::House& x) { x.set_sensors(Upstairs_open & Living_motion & Kitchen_motion); });
    h.at(100, [](sim::House& x) { x.set_sensors(Upstairs_open & Living_motion); });
    Cycles cycles(h, 0, 110);
    h.run(110);

    // Bell and both horns in the first cycle that sees the motion; the aux
    // alarm, although the alarm time is long past 45 s, only while the
    // kitchen detector sees motion.
    int motion = cycles.of(Noon + 80) + 1;
    int kitchen = cycles.of(Noon + 90) + 1;
    std::vector<double> horns = timeline::switched(h, Horn1_bit | Horn2_bit, true);
    ASSERT_EQ(horns.size(), 1u);
    EXPECT_EQ(cycles.of(horns[0]), motion);
    std::vector<double> aux = timeline::switched(h, Aux_bit, true);
    ASSERT_EQ(aux.size(), 1u);
    EXPECT_EQ(cycles.of(aux[0]), kitchen);
    EXPECT_EQ(timeline::logged("Bell + Horn1 + Horn2 activated."), 1);
    EXPECT_EQ(timeline::logged("Aux alarm activated."), 1);
    EXPECT_EQ(timeline::logged("Bell + Horn1 activated."), 0);

    const AlarmState& a = h.controller.alarm;
    EXPECT_EQ(a.Alarm_level_flag, 3);
    EXPECT_EQ(h.board.latch(), Bell_bit | Horn1_bit | Horn2_bit | Aux_bit);
    // Level 3 keeps the alarm time of the first opening.
    EXPECT_EQ(a.Level_start[3], a.Level_start[1]);
    EXPECT_EQ(a.Last_alarm_time, a.Level_now[3]);
}

// A stage fires only once the alarm time is strictly past its delay. Two
// runs of the same alarm: the first, with every delay out of reach, learns
// the alarm time of each cycle; the second sets one delay to exactly the
// alarm time of a cycle, which must not fire that stage before the next.
TEST(AlarmLevels, StagesWaitUntilTheAlarmTimeIsStrictlyPastTheirDelay) {
    struct Case {
        const char* name;
        uint8_t sensors;
        float AlarmState::*delay;
        int bit;  // 0: the loops given up
    };
    const Case cases[] = {
        {"bell", Downstairs_open & Living_motion, &AlarmState::Bell_delay, Bell_bit},
        {"horn 1", Downstairs_open & Living_motion, &AlarmState::Horn1_delay, Horn1_bit},
        {"horn 2", Downstairs_open & Living_motion, &AlarmState::Horn2_delay, Horn2_bit},
        {"aux", Downstairs_open & Living_motion, &AlarmState::Aux_delay, Aux_bit},
        {"window timeout", Upstairs_open, &AlarmState::Window_timeout, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto run = [&](float exact, std::vector<float>& times, std::vector<int>& given_up) {
            WorkDir dir;
            auto h = std::make_unique<sim::House>(2025, 1, 15, Noon);
            uint8_t sensors = k.sensors;
            h->at(5, [&k, exact](sim::House& x) {
                AlarmState& a = x.controller.alarm;
                a.Bell_delay = a.Horn1_delay = a.Horn2_delay = a.Aux_delay = a.Window_timeout = 1000;
                a.*k.delay = exact;
            });
            h->at(10, [sensors](sim::House& x) { x.set_sensors(sensors); });
            Cycles cycles(*h, 0, 30, [&](sim::House& x) {
                const AlarmState& a = x.controller.alarm;
                int n = a.Alarm_level_flag;
                times.push_back(n ? a.Level_now[n] - a.Level_start[n] : 0);
                given_up.push_back(a.Window_sensors_off_flag);
            });
            h->run(30);
            std::vector<double> on = k.bit ? timeline::switched(*h, k.bit, true) : std::vector<double>{};
            return on.empty() ? -1 : cycles.of(on[0]);
        };
        std::vector<float> times;
        std::vector<int> given_up;
        ASSERT_EQ(run(1000, times, given_up), -1);
        int m = 0;
        while (m < static_cast<int>(times.size()) && times[m] < 8) ++m;
        ASSERT_LT(m + 1, static_cast<int>(times.size()));

        std::vector<float> times_b;
        std::vector<int> given_up_b;
        int fired = run(times[m], times_b, given_up_b);
        if (k.bit) {
            EXPECT_EQ(fired, m + 1);
        } else {
            EXPECT_EQ(given_up_b[m], 0);
            EXPECT_EQ(given_up_b[m + 1], 1);
        }
    }
}
