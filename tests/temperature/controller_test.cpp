// Temperatures through the whole controller: start-up's calibration screen
// and first reading, the loop's reading interval, the status column and
// Alt-T, the event line's outside temperature and the fans' gate.
#include "console/screen.h"
#include "support/house_fixture.h"
#include "support/timeline.h"
#include "temperature/temperature.h"

namespace {

using Controller_temperatures = HouseTest;

const char* const Temp_ini =
    "1000, 200, 4.595E-4, 1.16E-4, 4.477E-8\r\n"
    "2000, 200, 4.595E-4, 1.16E-4, 4.477E-8\r\n"
    "1000, 100, 4.595E-4, 1.16E-4, 4.477E-8\r\n"
    "1000, 400, 4.595E-4, 1.16E-4, 4.477E-8\r\n";

// TEMP.INI's eight lines stay on the screen for 2 s; then the status
// screen shows the sample just taken in every average.
TEST_F(Controller_temperatures, StartUpShowsTheCalibrationThenTheFirstReading) {
    struct Case {
        const char* name;
        std::string file;  // empty: no TEMP.INI
        const char* line1;
        const char* line2;
        int16_t disabled;
        int16_t outside;  // Therm_avg[4] after start-up
    };
    const Case cases[] = {
        {"a calibration", Temp_ini, " 1000  200 ", " .0004595  .000116  4.477E-08 ", 0, 70},
        {"no file", "", " 0  0 ", " 0  0  0 ", 1, 0},
        {"numbers only past the first 64 KiB", std::string(64 * 1024, ' ') + Temp_ini, " 0  0 ", " 0  0  0 ", 1, 0},
        {"channel 1's offset 0", "0,200,1,1,1,1000,200,1,1,1", " 0  200 ", " 1  1  1 ", 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WorkDir dir;
        if (!k.file.empty()) write_file("temp.ini", k.file);
        sim::House h(2025, 3, 3, 10 * 3600.0);
        h.game_port_counts({500, 400, 600, 300});
        h.lm335({35, 67, 65, 60});
        std::vector<std::string> shown, later;
        h.at(1.9, [&](sim::House& x) { shown = x.screen_rows(); });
        h.run(Startup_seconds + 2.5);
        later = h.screen_rows();
        EXPECT_EQ(shown[0].substr(0, std::string(k.line1).size()), k.line1);
        EXPECT_EQ(shown[1].substr(0, std::string(k.line2).size()), k.line2);
        for (size_t row = 0; row < 8; ++row) EXPECT_NE(shown[row], std::string(80, ' ')) << row;
        EXPECT_EQ(shown[8], std::string(80, ' '));
        EXPECT_EQ(h.controller.temp.Therm_disabled_flag, k.disabled);
        const TemperatureState& t = h.controller.temp;
        EXPECT_EQ(t.Therm_avg[4], k.outside);
        EXPECT_EQ(t.Therm_avg[1] != 0, k.disabled == 0);
        EXPECT_EQ(t.LM335_avg, (std::array<int16_t, 5>{0, 35, 67, 65, 60}));
        EXPECT_EQ(later[8].substr(73, 4), " 35 ");  // the LM335 column, outside first
        // The first cycle comes after the 2 s: no serial line before.
        EXPECT_GE(timeline::stamped(h).front().at, 10 * 3600.0 + 2);
    }
}

// Readings every Temp_read_interval cycles after the reset; the fourth
// writes TEMP.LOG and the summary. The event lines carry the newest outside
// reading.
TEST_F(Controller_temperatures, TheLoopReadsEveryNineHundredCycles) {
    house.lm335({35, 67, 65, 60});
    house.at(1000, [](sim::House& x) { x.lm335({-3, 67, 65, 60}); });
    house.at(3000, [](sim::House& x) { x.set_sensors(254); });  // unlocked: an event line
    std::vector<int16_t> count;                                 // LM335_sample_count in each cycle
    timeline::Cycles cycles(house, Startup_seconds, 3700,
                            [&](sim::House& x) { count.push_back(x.controller.temp.LM335_sample_count); });
    house.run(3700);

    std::vector<size_t> readings;
    for (size_t i = 1; i < count.size(); ++i)
        if (count[i] != count[i - 1]) readings.push_back(i);
    ASSERT_EQ(readings.size(), 4u);
    for (size_t i = 1; i < readings.size(); ++i) EXPECT_EQ(readings[i] - readings[i - 1], 900u);
    EXPECT_NEAR(static_cast<double>(readings[0]), 900, 1);  // counted from the reset

    // The start-up sample never enters an average: 35, -3, -3, -3.
    std::vector<std::string> log = log_lines("temp.log");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].substr(24), "\"therm\",0,0,0,0,\"LM335\",60,65,67,6");
    std::vector<std::string> com2 = lines("COM2");
    EXPECT_NE(std::find(com2.begin(), com2.end(), "Kitchen Door UNLOCKED.-3 F"), com2.end());
    EXPECT_NE(std::find_if(com2.begin(), com2.end(),
                           [](const std::string& l) { return l.find(" hrs. 6 F, 67 F, 65 F, 60 F") == 8; }),
              com2.end());
}

// A fractional interval is compared as a number: 4.9 (auto test with
// X-10 monitoring) reads every fifth cycle.
TEST_F(Controller_temperatures, AFractionalIntervalRoundsUpToWholeCycles) {
    house.lm335({35, 67, 65, 60});
    std::vector<int16_t> count;
    house.at(Startup_seconds + 0.5, [](sim::House& x) { set_temp_read_interval(x.controller, 4.9f); });
    timeline::Cycles cycles(house, Startup_seconds + 0.5, 60,
                            [&](sim::House& x) { count.push_back(x.controller.temp.LM335_sample_count); });
    house.run(60);
    std::vector<size_t> readings;
    for (size_t i = 1; i < count.size(); ++i)
        if (count[i] != count[i - 1]) readings.push_back(i);
    ASSERT_GE(readings.size(), 5u);
    for (size_t i = 1; i < readings.size(); ++i) EXPECT_EQ(readings[i] - readings[i - 1], 5u);
}

// Summer, 15:00, the second floor's sensor on the emulated card: the
// living-room fan waits for 80 F.
TEST_F(Controller_temperatures, TheFansWaitForEightyDegreesUpstairs) {
    for (int upstairs : {79, 80}) {
        SCOPED_TRACE(upstairs);
        WorkDir d;
        sim::House h(2025, 7, 10, 14 * 3600 + 59 * 60 + 30);
        h.x10_at(0x378);
        h.lm335({90, static_cast<double>(upstairs), 70, 60});
        h.run(90);
        EXPECT_EQ(h.controller.temp.LM335_avg[2], upstairs);
        std::vector<std::string> x10 = timeline::texts_of(h, "X10");
        EXPECT_EQ(std::find(x10.begin(), x10.end(), "4 11 20") != x10.end(), upstairs >= 80);
    }
}

// Alt-T switches the column between the two sets; twice is back where it
// started.
TEST_F(Controller_temperatures, AltTSwitchesTheColumn) {
    write_file("temp.ini", Temp_ini);
    house.game_port_counts({500, 400, 600, 300});
    house.lm335({35, 67, 65, 60});
    std::vector<std::string> column;
    auto look = [&](sim::House& x) {
        column.push_back(row_text(x.controller.screen, 0, 7).substr(73, 5) + "|" +
                         row_text(x.controller.screen, 0, 9).substr(73, 5));
    };
    house.at(Startup_seconds + 3, look);
    house.at(Startup_seconds + 3.5, [](sim::House& x) { x.press("alt-t"); });
    house.at(Startup_seconds + 5, look);
    house.at(Startup_seconds + 5.5, [](sim::House& x) { x.press("alt-t"); });
    house.at(Startup_seconds + 7, look);
    house.run(Startup_seconds + 7);
    EXPECT_EQ(column, (std::vector<std::string>{"LM335| 35 F", "Therm| 70 F", "LM335| 35 F"}));
}

// A season change re-reads TEMP.INI and takes a fresh reading, whose
// samples stand for the averages again, wherever the groups of four stood.
TEST_F(Controller_temperatures, ASeasonChangeTakesAFreshReading) {
    sim::House h(2025, 4, 30, 23 * 3600 + 50 * 60);
    h.lm335({50, 50, 50, 50});
    // 0:55, after the last reading of the old season, with the group of
    // four at its third slot.
    h.at(65 * 60, [](sim::House& x) {
        write_file("temp.ini", Temp_ini);
        x.game_port_counts({500, 400, 600, 300});
        x.lm335({60, 61, 62, 63});
        x.controller.temp.LM335_sample_count = 2;
    });
    h.run(75 * 60);  // past 1:00 on the first of May
    EXPECT_EQ(h.controller.core.Season_in_use, "-Summer-");
    EXPECT_EQ(h.controller.temp.LM335_samples[1][0], 50);  // not the sample just taken
    const TemperatureState& t = h.controller.temp;
    EXPECT_EQ(t.Therm_disabled_flag, 0);
    EXPECT_EQ(t.Therm_avg[4], 70);
    EXPECT_EQ(t.LM335_avg, (std::array<int16_t, 5>{0, 60, 61, 62, 63}));
}

}  // namespace
