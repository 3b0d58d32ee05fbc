// The X-10 interface through the controller: the probe, the commands with
// their handshake, the monitor and an interface that stops answering.
#include <algorithm>

#include "console/screen.h"
#include "x10/x10_fixture.h"

namespace x10test {
namespace {

using Probe = X10Test;
using Command = X10Test;
using Monitor = X10Test;

bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST_F(Probe, CandidatesInOrderUntilOneAnswers) {
    house.x10.set_address(0x3BC);
    Tap tap(&house.x10);
    house.bus.attach(&tap);
    house.at(Startup_seconds, [&](sim::House&) { tap.recording = false; });
    house.run(Startup_seconds + 0.5);
    // Start-up's probe, the first access to a printer port.
    const std::vector<std::string> expected = {"W 278 FF", "R 279", "W 278 00", "R 279", "W 378 FF", "R 379",
                                               "W 378 00", "R 379", "W 3BC FF", "R 3BD", "W 3BC 00", "R 3BD"};
    ASSERT_GE(tap.log.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(tap.log.begin(), tap.log.begin() + 12), expected);
    EXPECT_EQ(c.x10.X10_present_flag, 1);
    EXPECT_EQ(c.x10.X10_data_port, 0x3BC);
    EXPECT_EQ(c.x10.X10_status_port, 0x3BD);
    EXPECT_EQ(c.x10.X10_control_port, 0x3BE);
}

TEST_F(Probe, StatusTextAtTheTopLeft) {
    struct Case {
        int address;
        const char* text;
        int16_t present;
        int16_t data_port;
    };
    const Case cases[] = {
        {0, "x? ", 0, 0x3BC}, {0x278, "x10", 1, 0x278}, {0x378, "x10", 1, 0x378}, {0x3BC, "x10", 1, 0x3BC}};
    for (const Case& k : cases) {
        WorkDir d;
        sim::House h(2025, 3, 15, 12 * 3600.0);
        if (k.address) h.x10_at(static_cast<uint16_t>(k.address));
        h.run(Startup_seconds + 3);
        const Screen& s = h.controller.screen;
        EXPECT_EQ(row_text(s, 0, 1).substr(0, 3), k.text) << k.address;
        EXPECT_EQ(cell_attr(s, 0, 1, 2), 12) << k.address;
        EXPECT_EQ(h.controller.x10.X10_present_flag, k.present) << k.address;
        EXPECT_EQ(h.controller.x10.X10_data_port, k.data_port) << k.address;
    }
}

TEST_F(Command, OutputTestIsMirroredToItsModule) {
    house.x10_at(0x378);
    house.at(3, [](sim::House& h) { h.press("F1"); });
    house.run(8);
    // The reset at start-up sends All Units Off to house C, unit 14.
    EXPECT_EQ(texts("X10"), (std::vector<std::string>{"X10 4 1 16", "X10 4 6 20"}));
    EXPECT_EQ(row(5).substr(1, 2), "x*");
    EXPECT_EQ(row(1).substr(0, 1), "x");
}

TEST_F(Command, SymbolsAndHandshakeOnTheRegisters) {
    house.x10.set_address(0x278);
    Tap tap(&house.x10);
    house.bus.attach(&tap);
    house.at(3, [&](sim::House& h) {
        tap.log.clear();
        h.press("F1");
    });
    house.run(8);
    std::vector<std::string> expected = {"W 278 FF", "W 278 00",               // the probe
                                         "W 278 FF", "W 27A 09", "W 27A 03"};  // opening
    for (int symbol : {0, 0, 0, 31, 4, 6, 2, 4, 20, 2}) {
        char data[16];
        std::snprintf(data, sizeof data, "W 278 %02X", 0xE0 | symbol);
        expected.push_back(data);
        expected.push_back("W 27A 06");  // send mode, strobe low
        expected.push_back("W 27A 07");  // strobe high once the line is up
    }
    EXPECT_EQ(tap.writes(), expected);
    // One symbol: the data, strobe low, status read until the line is up,
    // strobe high, status read until it is down again.
    auto first = std::find(tap.log.begin(), tap.log.end(), "W 27A 03");
    ASSERT_NE(first, tap.log.end());
    EXPECT_EQ(std::vector<std::string>(first + 1, first + 6),
              (std::vector<std::string>{"W 278 E0", "W 27A 06", "R 279", "W 27A 07", "R 279"}));
    EXPECT_TRUE(contains(texts("X10"), "X10 4 6 20"));
}

TEST_F(Command, WithoutAnInterfaceOnlyTheBoardSwitches) {
    house.at(3, [](sim::House& h) { h.press("F1"); });
    house.run(8);
    EXPECT_TRUE(house.lines("X10").empty());
    EXPECT_TRUE(contains(texts("BOARD"), "BOARD 00000001"));
    EXPECT_EQ(row(5).substr(1, 2), " *");
    EXPECT_EQ(row(1).substr(0, 3), "x? ");
}

TEST_F(Command, AStuckInterfaceIsGivenUpAndTheControllerGoesOn) {
    house.x10_at(0x378);
    house.at(3, [](sim::House& h) {
        h.x10_silent();
        h.press("F1");
        h.press("F2");
    });
    house.at(20, [](sim::House& h) { h.x10_at(0x378); });  // answering again
    house.at(21, [](sim::House& h) { h.press("F3"); });
    house.run(30);
    auto board = house.lines("BOARD");
    auto at = [&](const std::string& byte) {
        for (const std::string& l : board)
            if (l.substr(sim::Stamp_width) == "BOARD " + byte) return when(l);
        return -1.0;
    };
    double f1 = at("00000001"), f2 = at("00000011"), f3 = at("00000111");
    ASSERT_GT(f1, 0);
    ASSERT_GT(f2, 0);
    // F1's command waits out its bound on the first symbol, then F2 runs
    // and its command is lost; F3's finds the interface answering again.
    EXPECT_GT(f2 - f1, 2.5);
    EXPECT_LT(f2 - f1, 4.0);
    EXPECT_LT(f3 - 12 * 3600.0, 22.5);
    EXPECT_EQ(texts("X10"), (std::vector<std::string>{"X10 4 1 16", "X10 4 4 20"}));
    // The loop kept its cycles: the clock line shows the end of the run.
    EXPECT_EQ(row(24).substr(1, 8), "12:00:29");
}

TEST_F(Command, AStuckInterfaceIsWaitedForAsLongAsOnThePc) {
    // Each read of the status register, with its moment of virtual time.
    struct Timed : Tap {
        Timed(sim::X10Interface* x, const sim::VirtualClock& clock) : Tap(x), clock(clock) {}
        uint8_t in(uint16_t port) override {
            if (port == 0x379) at.push_back(clock.elapsed());
            return Tap::in(port);
        }
        const sim::VirtualClock& clock;
        std::vector<double> at;
    };
    house.x10.set_address(0x378);
    Timed tap(&house.x10, house.clock);
    tap.recording = false;
    house.bus.attach(&tap);
    house.at(3, [](sim::House& h) {
        h.x10_silent();
        h.press("F1");
    });
    house.run(10);
    // The first symbol's wait: reads at full speed, each taking about a
    // microsecond as a port read does, then one a clock tick, then the
    // command is given up.
    ASSERT_GT(tap.at.size(), 50000u);
    std::vector<double> wait(tap.at.end() - 50055, tap.at.end());
    EXPECT_GT(wait.front(), 12 * 3600.0 + 3);
    EXPECT_NEAR(wait[49999] - wait[0], 0.05, 0.001);
    EXPECT_NEAR(wait.back() - wait[49999], 55 / Ticks_per_second, 1 / Ticks_per_second);
    EXPECT_EQ(texts("X10"), (std::vector<std::string>{"X10 4 1 16"}));
}

TEST_F(Command, FanAndHornTwoShareUnitEight) {
    house.x10_at(0x378);
    house.at(3, [](sim::House& h) { h.press("F8"); });
    house.run(8);
    EXPECT_TRUE(contains(texts("X10"), "X10 4 11 20"));
}

// Alt-X at 2 s; codes queued from then on are read one per cycle.
class Monitoring : public X10Test {
protected:
    void SetUp() override {
        house.x10_at(0x378);
        house.at(2, [](sim::House& h) { h.press("alt-x"); });
    }
    // The event texts of HOUSE.LOG, after time and date.
    std::vector<std::string> logged() const {
        std::vector<std::string> out;
        std::istringstream in(file("house.log"));
        std::string l;
        while (std::getline(in, l)) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            out.push_back(l.substr(l.find("    ") + 4));
        }
        return out;
    }
};

TEST_F(Monitoring, ACodeIsLoggedShownAndSent) {
    house.at(2, [](sim::House& h) { h.x10_receive(6, 20); });
    house.run(6);
    EXPECT_TRUE(contains(logged(), "12:00 Xmas lights on"));
    EXPECT_TRUE(contains(texts("COM2"), "COM2 12:00 Xmas lights on 0 F"));
    EXPECT_EQ(row(15).substr(0, 24), "x10>Xmas lights on      ");
    EXPECT_EQ(cell_attr(c.screen, 0, 15, 5), 12);
}

TEST_F(Monitoring, HouseNamesAndFunctionWords) {
    // Every house value once; key codes without a word (18 dim, 0) keep the
    // word of the code before.
    struct Case {
        int house, key;
        const char* text;
    };
    const Case cases[] = {
        {6, 20, "Xmas lights on"}, {7, 18, "Garage light on"},
        {4, 28, "C off"},          {5, 0, "D off"},
        {8, 16, "E all off"},      {9, 24, "F all on"},
        {10, 20, "G on"},          {11, 28, "H off"},
        {14, 20, "I on"},          {15, 20, "J on"},
        {12, 20, "K on"},          {13, 20, "L on"},
        {0, 20, "M on"},           {1, 20, "N on"},
        {2, 20, "O on"},           {3, 31, "P on"},
    };
    house.at(2, [&](sim::House& h) {
        for (const Case& k : cases) h.x10_receive(k.house, k.key);
    });
    house.run(40);
    std::vector<std::string> expected;
    for (const Case& k : cases) expected.push_back(std::string("12:00 ") + k.text);
    std::vector<std::string> monitor;
    for (const std::string& l : logged())
        if (l.rfind("12:00 ", 0) == 0) monitor.push_back(l);
    EXPECT_EQ(monitor, expected);
    EXPECT_EQ(house.x10.codes_waiting(), 0u);
}

TEST_F(Monitoring, ACodeWithoutTheValidBitIsNotReported) {
    house.at(Startup_seconds + 2, [](sim::House& h) { h.x10.receive_raw(6, 20); });
    house.run(Startup_seconds + 6);
    auto log = logged();
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("Xmas") != l.npos; }), 0);
    EXPECT_EQ(row(15).substr(0, 24), "x10>                    ");
    // The texts are set all the same, by every poll: the polls after it
    // find no code (house value 0, "M"; key 0 has no word, so "on" stays).
    EXPECT_EQ(c.x10.X10_device_text, "M");
    EXPECT_EQ(c.x10.X10_function_text, "on");
    EXPECT_EQ(c.x10.X10_received_flag, 0.0f);
}

TEST_F(Monitoring, AltXTwiceRestoresTheReadInterval) {
    float on = 0;
    house.at(Startup_seconds + 3, [&](sim::House& h) {
        on = h.controller.temp.Temp_read_interval;
        h.press("alt-x");
    });
    house.run(Startup_seconds + 5);
    EXPECT_EQ(on, 630.0f);
    EXPECT_EQ(c.temp.Temp_read_interval, 900.0f);
    EXPECT_EQ(c.x10.X10_monitor_flag, 0.0f);
    EXPECT_EQ(row(15).substr(0, 24), std::string(24, ' '));
}

TEST_F(Monitoring, AStuckInterfaceEndsThePollWithoutACode) {
    house.at(2, [](sim::House& h) {
        h.x10_receive(6, 20);
        h.x10_silent();
    });
    house.run(20);
    EXPECT_FALSE(contains(logged(), "12:00 Xmas lights on"));
    EXPECT_EQ(row(15).substr(0, 24), "x10>                    ");
    // The first poll waits out the bound; the cycles go on.
    EXPECT_GT(c.core.Now_seconds, 12 * 3600.0f + 14);
}

TEST(MonitorOff, NoPollAndRowFifteenUntouched) {
    struct Case {
        bool interface;
        bool monitor;
    };
    for (Case k : {Case{true, false}, Case{false, true}}) {
        WorkDir d;
        sim::House h(2025, 3, 15, 12 * 3600.0);
        if (k.interface) h.x10_at(0x378);
        h.x10.receive(6, 20);
        if (k.monitor) h.at(2, [](sim::House& x) { x.press("alt-x"); });
        // Something on row 15 that only a poll's display would overwrite.
        h.at(3, [](sim::House& x) { put(x.controller, 15, 5, 7, "untouched"); });
        h.run(8);
        EXPECT_EQ(h.x10.codes_waiting(), 1u) << k.interface;
        EXPECT_EQ(row_text(h.controller.screen, 0, 15).substr(4, 9), "untouched") << k.interface;
    }
}

}  // namespace
}  // namespace x10test
