// The two serial text lines: a line feed line first, the text 0.1 s later.
#include "x10/x10_fixture.h"

namespace x10test {
namespace {

using SerialLink = X10Test;

constexpr double Tick = 1 / Ticks_per_second;

TEST_F(SerialLink, RestartSendsALineFeedLineThenAnEmptyLine) {
    house.run(3);
    auto com1 = house.lines("COM1");
    auto com2 = house.lines("COM2");
    ASSERT_GE(com1.size(), 2u);
    ASSERT_GE(com2.size(), 2u);
    // Bytes 10, 13, 10 and then 13, 10: the line feed line and the empty
    // message, on both ports.
    EXPECT_EQ(com1[0].substr(sim::Stamp_width), "COM1 \\n");
    EXPECT_EQ(com1[1].substr(sim::Stamp_width), "COM1 ");
    EXPECT_EQ(com2[0].substr(sim::Stamp_width), "COM2 \\n");
    EXPECT_EQ(com2[1].substr(sim::Stamp_width), "COM2  0 F");
    // 0.1 s is two clock ticks: between one and two tick periods pass.
    for (auto* lines : {&com1, &com2}) {
        double gap = when((*lines)[1]) - when((*lines)[0]);
        EXPECT_GT(gap, Tick * 0.9);
        EXPECT_LT(gap, 2 * Tick + 0.011);
    }
    EXPECT_LE(when(com1[1]), when(com2[0]));  // COM1 first, then COM2
}

TEST_F(SerialLink, EventLineCarriesTheOutsideTemperature) {
    house.at(5, [](sim::House& h) {
        h.controller.temp.Outside_now = 41;
        h.press("F9");  // clear: a system reset, logged
    });
    house.at(10, [](sim::House& h) { h.controller.temp.Outside_now = -3; });
    house.at(10, [](sim::House& h) { h.press("F9"); });
    house.run(15);
    auto com2 = texts("COM2");
    auto has = [&](const std::string& t) { return std::find(com2.begin(), com2.end(), t) != com2.end(); };
    EXPECT_TRUE(has("COM2 System reset. 41 F"));
    EXPECT_TRUE(has("COM2 System reset.-3 F"));
}

TEST_F(SerialLink, AMissingPortStillTakesItsPauses) {
    // The reset's COM1 line comes after the COM2 line of the reset's log
    // entry: with COM2 gone, it must come no earlier.
    house.run(3);
    WorkDir other;
    sim::House without(2025, 3, 15, 12 * 3600.0);
    without.serial.com2_absent = true;
    without.run(3);
    EXPECT_TRUE(without.lines("COM2").empty());
    auto a = house.lines("COM1"), b = without.lines("COM1");
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]);
}

}  // namespace
}  // namespace x10test
