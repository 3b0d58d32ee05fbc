// An X-10 interface that stops answering the handshake: once a command or a
// poll has run into the time limit, the controller stops waiting on it,
// tries it briefly once a second, and takes it back at the first complete
// handshake.
#include <cmath>
#include <map>
#include <set>

#include "console/screen.h"
#include "x10/x10_fixture.h"

namespace x10test {
namespace {

constexpr double Noon = 12 * 3600.0;

// A break-in with the monitor on: the downstairs door opens at 12:00:30,
// motion in the living room 20 s later. With `silent` the interface stops
// answering at 12:00:07, before any of it.
struct Night {
    double bell = -1;                   // the board's first byte with the bell on
    double motion = -1;                 // the motion's line on COM2, right after it was logged
    int alarm_lines = 0;                // "Alarm Condition." on COM1 in the first 80 s
    std::multiset<std::string> events;  // HOUSE.LOG's texts, without time and date
    std::vector<std::string> x10;
};

Night break_in(bool silent) {
    WorkDir dir;
    sim::House h(2025, 3, 15, Noon);
    h.x10_at(0x378);
    h.at(5, [](sim::House& x) { x.press("alt-x"); });
    if (silent) h.at(7, [](sim::House& x) { x.x10_silent(); });
    h.at(30, [](sim::House& x) { x.set_sensors(255 & ~2); });
    h.at(50, [](sim::House& x) { x.set_sensors(255 & ~2 & ~16); });
    h.run(130);
    Night n;
    for (const std::string& l : h.lines("BOARD"))
        if (n.bell < 0 && (l.substr(sim::Stamp_width + 6, 8)[2] == '1')) n.bell = when(l);
    for (const std::string& l : h.lines("COM2 MOTION in living room."))
        if (n.motion < 0) n.motion = when(l);
    for (const std::string& l : h.lines("COM1 Alarm Condition."))
        if (when(l) < Noon + 30 + 80) ++n.alarm_lines;
    std::istringstream log(whole_file("house.log"));
    for (std::string l; std::getline(log, l);) n.events.insert(l.substr(l.find("    ") + 4));
    n.x10 = h.lines("X10");
    return n;
}

TEST(NotAnswering, TheAlarmKeepsItsPaceBesideAHealthyInterface) {
    Night healthy = break_in(false), silent = break_in(true);
    ASSERT_GT(healthy.bell, Noon + 30);
    ASSERT_GT(healthy.motion, Noon + 50);
    ASSERT_GT(healthy.alarm_lines, 10);
    ASSERT_GT(silent.bell, Noon + 30);
    EXPECT_LE(std::abs(silent.bell - healthy.bell), 1.0);
    EXPECT_GT(silent.motion, Noon + 50);
    EXPECT_LE(silent.motion, healthy.motion + 1.0);
    EXPECT_GE(silent.alarm_lines * 10, healthy.alarm_lines * 8);
    // The same events logged, and nothing about the interface.
    EXPECT_EQ(silent.events, healthy.events);
    // Only the reset's command went out before the interface fell silent.
    EXPECT_EQ(silent.x10.size(), 1u);
    EXPECT_GT(healthy.x10.size(), 10u);
}

// The interface falls silent at 6 s, with the monitor on since 2 s.
class Silent : public X10Test {
protected:
    void SetUp() override {
        house.x10_at(0x378);
        house.at(2, [](sim::House& h) { h.press("alt-x"); });
        house.at(6, [](sim::House& h) { h.x10_silent(); });
    }
    std::string mark() const { return row(1).substr(0, 3); }
};

TEST_F(Silent, TheMarkAndTheStateTellSinceWhenUntilItAnswersAgain) {
    std::map<int, std::string> marks;
    for (int t : {6, 11, 20, 23}) house.at(t - 0.01, [&, t](sim::House&) { marks[t] = mark(); });
    float since = -1;
    house.at(20, [&](sim::House& h) {
        since = h.controller.x10.X10_silent_since;
        h.x10_receive(7, 20);  // heard while silent, read once it answers
        h.x10_at(0x378);
    });
    house.run(23);
    EXPECT_EQ(marks[6], "x10");
    EXPECT_EQ(marks[11], "x? ");
    EXPECT_EQ(marks[20], "x? ");
    EXPECT_EQ(marks[23], "x10");
    EXPECT_EQ(cell_attr(c.screen, 0, 1, 1), 12);
    // The first poll after 6 s waited out the full limit of about 3 s.
    EXPECT_GT(since, Noon + 8.5);
    EXPECT_LT(since, Noon + 10.5);
    EXPECT_EQ(c.x10.X10_silent_flag, 0);
    EXPECT_EQ(c.x10.X10_silent_date, "03-15-2025");
    EXPECT_EQ(row(15).substr(0, 24), "x10>Garage light on     ");
}

TEST_F(Silent, WhileSilentItIsTriedBrieflyOnceASecondAndCommandsAreLost) {
    // The moments of the status reads that wait for the interface: those
    // after the strobe went low and before the data register is written
    // again (as a command's probe does, and reads the status too), a
    // command's (send mode, control bit 2 set) apart from a poll's.
    struct Timed : Tap {
        Timed(sim::X10Interface* x, const sim::VirtualClock& clock) : Tap(x), clock(clock) {}
        uint8_t in(uint16_t port) override {
            if (port == 0x379 && strobe_low) at[sending].push_back(clock.elapsed());
            return Tap::in(port);
        }
        void out(uint16_t port, uint8_t value) override {
            if (port == 0x378) strobe_low = false;
            if (port == 0x37A) {
                strobe_low = !(value & 1);
                sending = (value & 4) != 0;
            }
            Tap::out(port, value);
        }
        const sim::VirtualClock& clock;
        bool strobe_low = false, sending = false;
        std::vector<double> at[2];  // the poll's, the commands'
    };
    Timed tap(&house.x10, house.clock);
    tap.recording = false;
    house.x10_absent();  // behind the tap at the same address
    house.bus.attach(&tap);
    // A burst of output tests every second: each would send a command.
    for (int t = 12; t < 32; ++t)
        house.at(t, [](sim::House& h) {
            for (const char* key : {"F1", "F2", "F3", "F5"}) h.press(key);
        });
    house.run(32);
    EXPECT_EQ(texts("X10"), (std::vector<std::string>{"X10 4 1 16"}));
    // From 12 s on, the poll and the commands each: tries at least a second
    // apart, each six reads at most within about a quarter of a second.
    for (bool sending : {false, true}) {
        SCOPED_TRACE(sending ? "commands" : "poll");
        std::vector<double> reads;
        for (double t : tap.at[sending])
            if (t >= Noon + 12) reads.push_back(t);
        ASSERT_FALSE(reads.empty());
        std::vector<double> tries{reads.front()};
        int in_try = 1;
        for (size_t i = 1; i < reads.size(); ++i) {
            if (reads[i] - tries.back() < 0.5) {
                EXPECT_LE(++in_try, 6) << reads[i] - Noon;
                EXPECT_LT(reads[i] - tries.back(), 0.3) << reads[i] - Noon;
                continue;
            }
            EXPECT_GE(reads[i] - tries.back(), 1.0) << reads[i] - Noon;
            tries.push_back(reads[i]);
            in_try = 1;
        }
        // One a cycle: the pause and the two tries make it about 1.5 s.
        EXPECT_GE(tries.size(), 12u);
    }
    EXPECT_EQ(c.x10.X10_silent_flag, 1);
}

TEST(NotAnsweringMonitor, ACommandJustAfterAPollsTryIsTriedAndGoesOutWhole) {
    // Silent at 6 s with the monitor on; the interface answers again at a
    // moment of an output test. The poll tries once a cycle, so among these
    // moments are some just after its try.
    for (double t : {17.0, 17.25, 17.5, 17.75, 18.0, 18.25}) {
        WorkDir d;
        sim::House h(2025, 3, 15, Noon);
        h.x10_at(0x378);
        h.at(2, [](sim::House& x) { x.press("alt-x"); });
        h.at(6, [](sim::House& x) { x.x10_silent(); });
        h.at(t, [](sim::House& x) {
            x.x10_at(0x378);
            x.press("F2");
        });
        h.run(t + 3);
        std::vector<std::string> sent = h.lines("X10");
        ASSERT_EQ(sent.size(), 2u) << t;
        EXPECT_EQ(sent[1].substr(sim::Stamp_width), "X10 4 7 20") << t;
        // Within the second: the command's ten symbols, after the poll's
        // try if the key came while it ran.
        EXPECT_LT(when(sent[1]), Noon + t + 1.0) << t;
        EXPECT_EQ(h.controller.x10.X10_silent_flag, 0) << t;
    }
}

TEST_F(Silent, TheInterfaceThatAnswersAgainGetsTheNextCommand) {
    // The monitor off again: commands are the only tries.
    house.at(14, [](sim::House& h) {
        h.press("alt-x");
        h.press("F1");  // lost
    });
    house.at(17, [](sim::House& h) { h.x10_at(0x378); });
    house.at(17.5, [](sim::House& h) { h.press("F2"); });
    house.run(22);
    EXPECT_EQ(texts("X10"), (std::vector<std::string>{"X10 4 1 16", "X10 4 7 20"}));
    EXPECT_EQ(c.x10.X10_silent_flag, 0);
    EXPECT_EQ(row(1).substr(0, 3), "x10");
}

TEST(NotAnsweringClock, TriesGoOnAcrossMidnightAndAClockSetBackOrForward) {
    // Silent at 6 s with the monitor on; at 12 s the clock passes midnight
    // or is set; at 15 s the interface answers again.
    struct Case {
        double start, jump;
        const char* what;
    };
    const Case cases[] = {{24 * 3600.0 - 12, 0, "midnight"}, {Noon, -3600, "set back"}, {Noon, 7200, "set forward"}};
    for (const Case& k : cases) {
        WorkDir d;
        sim::House h(2025, 3, 15, k.start);
        h.x10_at(0x378);
        h.at(2, [](sim::House& x) { x.press("alt-x"); });
        h.at(6, [](sim::House& x) { x.x10_silent(); });
        h.at(12, [&](sim::House& x) { x.clock.set_forward(k.jump); });
        h.at(15, [](sim::House& x) {
            x.x10_receive(6, 20);
            x.x10_at(0x378);
        });
        h.run(18);
        EXPECT_EQ(h.controller.x10.X10_silent_flag, 0) << k.what;
        EXPECT_EQ(h.x10.codes_waiting(), 0u) << k.what;  // read by a poll
        EXPECT_EQ(row_text(h.controller.screen, 0, 1).substr(0, 3), "x10") << k.what;
    }
}

}  // namespace
}  // namespace x10test
