// Arming by the kitchen door lock and the clearance sequence on the door
// display: the messages, the step shown on the screen, an entry without
// clearance and what clears it.
#include <gtest/gtest.h>

#include "board/board.h"
#include "support/timeline.h"
#include "support/workdir.h"

namespace {

using timeline::Cycles;
using timeline::FieldHistory;

constexpr double Noon = 12 * 3600.0;
constexpr uint8_t Locked = 255;
constexpr uint8_t Unlocked = 254;
constexpr uint8_t Downstairs_open = 255 & ~2;
constexpr uint8_t Upstairs_open = 255 & ~4;
constexpr uint8_t Living_motion = 255 & ~16;

const char* const Wait = "WAIT, checking Security Clearance.";
const char* const Ok = "OK to open the door.";
const char* const Welcome = "WELCOME to 12 Lantern Hill Road";
const char* const Warning = "WARNING: House alarmed, UNSAFE to enter.";

const std::string Secure = "--- House Alarmed and Secure ---";
const std::string Unsecured = " ****** HOUSE UNSECURED ******  ";

// The door display's messages, without the line feeds and resets.
std::vector<std::string> door_messages(const sim::House& h) {
    std::vector<std::string> out;
    for (const std::string& t : timeline::texts_of(h, "COM1"))
        if (t != "\\n" && !t.empty() && t.rfind("System reset.", 0) != 0 && t.rfind("Alarm Condition.", 0) != 0)
            out.push_back(t);
    return out;
}

}  // namespace

TEST(DoorClearance, UnlockingCountsToOkThenWelcomesAndLockingWarns) {
    WorkDir dir;
    sim::House h(2025, 1, 15, Noon);
    // Motion while armed counts as an alarmed event; the warning on locking
    // after the welcome clears the count.
    h.at(5, [](sim::House& x) { x.set_sensors(Living_motion); });
    h.at(7, [](sim::House& x) { x.set_sensors(Locked); });
    h.at(10, [](sim::House& x) { x.set_sensors(Unlocked); });
    h.at(30, [](sim::House& x) { x.set_sensors(Locked); });
    Cycles cycles(h, 0, 35);
    FieldHistory step(h, 5, 69, 3, 0, 35);
    std::string row24_armed, row24_open;
    int attr_armed = 0, attr_open = 0, events_before = 0, door_step = 0;
    h.at(4, [&](sim::House& x) {
        row24_armed = timeline::cells(x, 24, 21, 32);
        attr_armed = timeline::attr(x, 24, 21);
    });
    h.at(29, [&](sim::House& x) {
        row24_open = timeline::cells(x, 24, 21, 32);
        attr_open = timeline::attr(x, 24, 21);
        events_before = x.controller.board.Alarmed_sensor_events;
        door_step = x.controller.alarm.Door_step;
    });
    h.run(35);

    EXPECT_EQ(door_messages(h), (std::vector<std::string>{Wait, Ok, Welcome, Warning}));
    int unlocked = cycles.of(Noon + 10) + 1;
    EXPECT_EQ(cycles.of(timeline::times_of(h, std::string("COM1 ") + Wait).at(0)), unlocked + 1);
    EXPECT_EQ(cycles.of(timeline::times_of(h, std::string("COM1 ") + Ok).at(0)), unlocked + 5);
    EXPECT_EQ(cycles.of(timeline::times_of(h, std::string("COM1 ") + Welcome).at(0)), unlocked + 10);
    EXPECT_EQ(cycles.of(timeline::times_of(h, std::string("COM1 ") + Warning).at(0)), cycles.of(Noon + 30) + 1);

    EXPECT_EQ(step.values, (std::vector<std::string>{"   ", " 1 ", " 2 ", " 3 ", " 4 ", "OK ", "-- ", "   "}));
    EXPECT_EQ(timeline::attr(h, 5, 69), 10);
    EXPECT_EQ(door_step, 10);  // stays there while disarmed

    EXPECT_EQ(row24_armed, Secure);
    EXPECT_EQ(attr_armed, 9);
    EXPECT_EQ(row24_open, Unsecured);
    EXPECT_EQ(attr_open, 0x80 | 9);  // light blue, blinking
    EXPECT_EQ(timeline::cells(h, 24, 21, 32), Secure);

    EXPECT_EQ(events_before, 1);
    EXPECT_EQ(h.controller.board.Alarmed_sensor_events, 0);
    EXPECT_EQ(timeline::cells(h, 16, 40, 25), "Alarmed sensor events  0 ");
    EXPECT_TRUE(timeline::times_of(h, "COM1 Alarm Condition. 12:00 01-15-2025").empty());
    EXPECT_EQ(timeline::board_writes(h).size(), 1u);  // only the reset at the start
}

// Which openings of a downstairs door during the clearance count: before
// the "OK" they raise level 1 like any opening; open in the cycle showing
// step 4 they are an entry without clearance; once disarmed, nothing.
TEST(DoorClearance, AnOpeningCountsByTheStepItIsSeenAt) {
    struct Case {
        const char* name;
        int open_cycle, close_cycle;  // after the one that saw the door unlocked
        int level_seen;
        int door_opened;
        int outputs;
        int events;  // the opening during an alarm, plus one for an entry
    };
    const Case cases[] = {
        {"steps 1 and 2", 1, 3, 1, 0, 0, 1},
        {"step 4", 4, 8, 3, 1, Bell_bit | Horn1_bit | Horn2_bit, 2},
        {"disarmed", 12, 14, 0, 0, 0, 0},
    };
    // The cycle times of an undisturbed unlocking, to place each opening
    // between two cycles.
    std::vector<float> now;
    {
        WorkDir dir;
        sim::House learn(2025, 1, 15, Noon);
        learn.at(10, [](sim::House& x) { x.set_sensors(Unlocked); });
        Cycles cycles(learn, 0, 40);
        learn.run(40);
        now = cycles.now();
    }
    int unlocked = 0;
    while (now[unlocked] < Noon + 10) ++unlocked;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        double open_at = now[unlocked + k.open_cycle - 1] + 0.5 - Noon;
        double close_at = now[unlocked + k.close_cycle - 1] + 0.5 - Noon;

        WorkDir dir;
        sim::House h(2025, 1, 15, Noon);
        h.at(10, [](sim::House& x) { x.set_sensors(Unlocked); });
        h.at(open_at, [](sim::House& x) { x.set_sensors(Unlocked & Downstairs_open); });
        h.at(close_at, [](sim::House& x) { x.set_sensors(Unlocked); });
        int level_seen = 0;
        Cycles cycles(h, 0, 40, [&](sim::House& x) {
            level_seen = std::max<int>(level_seen, x.controller.alarm.Alarm_level_flag);
        });
        h.run(40);

        EXPECT_EQ(level_seen, k.level_seen);
        EXPECT_EQ(h.controller.alarm.Door_opened_flag, k.door_opened);
        EXPECT_EQ(h.board.latch(), k.outputs);
        EXPECT_EQ(h.controller.board.Alarmed_sensor_events, k.events);
        // The step count passes 10 in every case, so the display is
        // welcomed once, even during an entry.
        EXPECT_EQ(timeline::times_of(h, std::string("COM1 ") + Welcome).size(), 1u);
    }
}

// An entry without clearance keeps level 3 coming back whenever the house
// is quiet, across the automatic shutoff, until F9 clears it.
TEST(DoorClearance, EntryWithoutClearanceSurvivesTheShutoffUntilF9) {
    WorkDir dir;
    sim::House h(2025, 1, 15, Noon);
    h.at(10, [](sim::House& x) { x.set_sensors(Unlocked & Downstairs_open); });
    h.at(400, [](sim::House& x) { x.set_sensors(Unlocked); });
    h.at(420, [](sim::House& x) { x.press("F9"); });
    int door_opened_at_419 = 0;
    h.at(419, [&](sim::House& x) { door_opened_at_419 = x.controller.alarm.Door_opened_flag; });
    Cycles cycles(h, 0, 480);
    h.run(480);

    const std::string horns = "Bell + Horn1 + Horn2 activated.";
    std::vector<double> resets = timeline::times_of(h, timeline::com2("System reset."));
    std::vector<double> sirens = timeline::times_of(h, timeline::com2(horns));
    ASSERT_EQ(resets.size(), 3u);  // start, shutoff, F9
    ASSERT_EQ(sirens.size(), 2u);  // once per reset
    // Latched at step 4 with all three sirens at once.
    int unlocked = cycles.of(Noon + 10) + 1;
    EXPECT_EQ(cycles.of(sirens[0]), unlocked + 4);
    // The door stays open: the loops are given up after a minute, the
    // handler stops and the shutoff resets the system (outputs off) ...
    EXPECT_LT(resets[1], Noon + 400);
    std::vector<double> off = timeline::switched(h, Bell_bit | Horn1_bit | Horn2_bit, false);
    ASSERT_GE(off.size(), 1u);
    EXPECT_NEAR(off[0], resets[1], 0.5);
    // ... but once the house is quiet the loops are trusted again and the
    // sirens come back in that cycle.
    EXPECT_EQ(cycles.of(sirens[1]), cycles.of(Noon + 400) + 1);
    EXPECT_EQ(door_opened_at_419, 1);
    // F9 clears the entry: the outputs stay off and the door, still
    // unlocked, counts as disarmed after one more evaluated cycle.
    EXPECT_GT(resets[2], Noon + 420);
    EXPECT_EQ(h.board.latch(), 0);
    EXPECT_EQ(h.controller.alarm.Door_opened_flag, 0);
    EXPECT_EQ(h.controller.alarm.Alarm_level_flag, 0);
    EXPECT_EQ(h.controller.alarm.Door_step, 10);
    EXPECT_EQ(h.controller.board.Alarmed_sensor_events, 0);
    // The step count runs on through the entry; the shutoff sets it back to
    // 0, so the unlocked door goes through the sequence again, and F9 puts
    // it at "OK" once more.
    EXPECT_EQ(door_messages(h), (std::vector<std::string>{Wait, Ok, Welcome, Warning, Wait, Ok, Welcome, Welcome}));
}

// Locking with a window open after a disarmed period: the alarm is timed
// from the last cycle that was evaluated before the disarming, so the bell
// rings and the loops are given up in the very first locked cycle.
TEST(DoorClearance, LockingWithAWindowOpenAfterADisarmedPeriod) {
    WorkDir dir;
    sim::House h(2025, 1, 15, Noon);
    h.at(10, [](sim::House& x) { x.set_sensors(Unlocked); });
    h.at(40, [](sim::House& x) { x.set_sensors(Unlocked & Upstairs_open); });
    h.at(100, [](sim::House& x) { x.set_sensors(Upstairs_open); });
    Cycles cycles(h, 0, 110);
    h.run(110);

    int locked = cycles.of(Noon + 100) + 1;
    std::vector<double> bell = timeline::switched(h, Bell_bit, true);
    ASSERT_EQ(bell.size(), 1u);
    EXPECT_EQ(cycles.of(bell[0]), locked);
    EXPECT_LT(h.controller.alarm.Alarm_start, Noon + 30);
    EXPECT_EQ(h.controller.alarm.Window_sensors_off_flag, 1);
    EXPECT_EQ(timeline::logged("Bell activated."), 1);
    // Nothing sounded while disarmed.
    EXPECT_GT(bell[0], Noon + 100);
}

// A door left unlocked after an entry without clearance counts the step on
// for ever; the count stops at its limit and the controller goes on. The
// count of alarmed events, which an entry raises, stops at its limit too.
TEST(DoorClearance, TheCountsStopAtTheirLimits) {
    WorkDir dir;
    sim::House h(2025, 1, 15, Noon);
    h.at(5, [](sim::House& x) { x.controller.board.Alarmed_sensor_events = 32767; });
    h.at(10, [](sim::House& x) { x.set_sensors(Unlocked & Downstairs_open); });
    h.at(30, [](sim::House& x) { x.controller.alarm.Door_step = 32760; });
    Cycles cycles(h, 0, 50);
    h.run(50);
    EXPECT_EQ(h.controller.alarm.Door_opened_flag, 1);
    EXPECT_EQ(h.controller.board.Alarmed_sensor_events, 32767);
    EXPECT_EQ(h.controller.alarm.Door_step, 32767);
    EXPECT_GT(cycles.now().back(), Noon + 48);
    // Still evaluated every cycle: the entry keeps level 3.
    EXPECT_EQ(h.controller.alarm.Alarm_level_flag, 3);
}
