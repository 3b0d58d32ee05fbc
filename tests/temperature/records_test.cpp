// What the readings leave behind: TEMP.LOG, the hourly summary on COM2 and
// the auto-test sample line.
#include "console/screen.h"
#include "temperature/temperature.h"
#include "temperature/temperature_fixture.h"

namespace {

// A group's fourth LM335 reading writes TEMP.LOG and sends the summary.
TEST_F(Temperatures, TheFourthReadingLogsBothSetsAndSendsTheSummary) {
    struct Case {
        const char* name;
        bool thermistors;
        std::array<double, 4> lm335;  // outside, second floor, first floor, basement
        const char* log;
        const char* summary;
    };
    const Case cases[] = {
        {"the worked summary",
         true,
         {35, 67, 65, 60},
         "\"13:00:02\",\"03-03-2025\",\"therm\",61,66,68,35,\"LM335\",60,65,67,35",
         "13:00:02 hrs. 35 F, 67 F, 65 F, 60 F"},
        {"a negative average",
         true,
         {-5, 67, 65, 60},
         "\"13:00:02\",\"03-03-2025\",\"therm\",61,66,68,35,\"LM335\",60,65,67,-5",
         "13:00:02 hrs.-5 F, 67 F, 65 F, 60 F"},
        {"thermistors disabled",
         false,
         {35, 67, 65, 60},
         "\"13:00:02\",\"03-03-2025\",\"therm\",0,0,0,0,\"LM335\",60,65,67,35",
         "13:00:02 hrs. 35 F, 67 F, 65 F, 60 F"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WorkDir d;
        sim::House h(2025, 3, 3, 13 * 3600 + 2);
        ready_for_readings(h);
        h.game_port_counts({500, 500, 500, 500});
        h.lm335(k.lm335);
        TemperatureState& t = h.controller.temp;
        // Thermistors: first floor 66, basement 61, second floor 68,
        // outside 35, in this reading and the three before.
        const int16_t therm[5] = {0, 66, 61, 68, 35};
        for (size_t ch = 1; ch <= 4; ++ch) {
            flat_calibration(t, static_cast<int>(ch), therm[ch]);
            for (size_t slot = 0; slot <= 4; ++slot) {
                t.Therm_samples[ch][slot] = k.thermistors ? therm[ch] : 0;
                t.LM335_samples[ch][slot] = static_cast<int16_t>(k.lm335[ch - 1]);
            }
        }
        if (!k.thermistors) t.Therm_disabled_flag = 1;
        t.Therm_sample_count = 3;
        t.LM335_sample_count = 3;
        read_thermistors(h.controller);
        read_ad_card(h.controller);
        EXPECT_EQ(file_lines("temp.log"), std::vector<std::string>{k.log});
        std::vector<std::string> com2;
        for (const std::string& l : h.lines("COM2 ")) com2.push_back(l.substr(sim::Stamp_width + 5));
        EXPECT_EQ(com2, (std::vector<std::string>{"\\n", k.summary}));
    }
}

// The summary goes out after a line feed and a 0.1 s wait, and carries the
// time of day it goes out at: here the wait crosses a second, and TEMP.LOG,
// written before it, keeps the second before.
TEST_F(Temperatures, TheSummaryCarriesTheTimeItIsSentAt) {
    // The scan of the card takes 0.4 s.
    clock_to(Start + 1.5);
    c.temp.LM335_sample_count = 3;
    read_ad_card_at({50, 50, 50, 50});
    ASSERT_EQ(file_lines("temp.log").size(), 1u);
    EXPECT_EQ(file_lines("temp.log")[0].substr(0, 11), "\"10:00:01\",");
    std::vector<std::string> com2 = house.lines("COM2 ");
    ASSERT_EQ(com2.size(), 2u);
    EXPECT_EQ(com2[0].substr(0, 9), "10:00:01.");  // the line feed
    EXPECT_EQ(com2[1].substr(0, 9), "10:00:02.");
    EXPECT_EQ(com2[1].substr(sim::Stamp_width + 5, 14), "10:00:02 hrs. ");
}

// TEMP.LOG deleted while the controller runs is made again by the next
// line, without a heading; a disk that takes no line loses only the line.
TEST_F(Temperatures, TempLogIsWrittenOneWholeLineAtATime) {
    house.lm335({50, 50, 50, 50});
    c.temp.LM335_sample_count = 3;
    read_ad_card(c);
    ASSERT_EQ(file_lines("temp.log").size(), 1u);
    std::remove("temp.log");
    c.temp.LM335_sample_count = 3;
    read_ad_card(c);
    std::vector<std::string> log = file_lines("temp.log");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].substr(0, 1), "\"");
    EXPECT_EQ(file("temp.log").substr(file("temp.log").size() - 2), "\r\n");

    house.disk.set_state(sim::DiskState::full);
    c.temp.LM335_sample_count = 3;
    read_ad_card(c);
    EXPECT_EQ(file_lines("temp.log").size(), 1u);
    EXPECT_EQ(lines("COM2").size(), 6u);  // the summary still went out, three times
}

// The sample line at row 22, column 39, from the source in force when the
// reading is taken, only in auto test.
TEST_F(Temperatures, TheSampleLineFollowsTheSource) {
    house.game_port_counts({500, 500, 500, 500});
    house.lm335({35, 68, 66, 61});
    c.test.Auto_test_flag = 1;
    c.temp.Therm_sample_count = 1;
    c.temp.LM335_sample_count = 1;
    auto line = [this] { return text_at(22, 39, 22); };

    c.temp.Temp_source_flag = 0;
    // First floor 66, basement 61, second floor 68, outside 35.
    const std::array<int, 4> therm = {66, 61, 68, 35};
    read_thermistors_at(therm);
    EXPECT_EQ(line(), " 2  61  66  68  35 F  ");
    EXPECT_EQ(attr(22, 39), 12);
    EXPECT_EQ(attr(22, 60), 13);  // the blanks that cleared the line
    read_ad_card(c);
    EXPECT_EQ(line(), " 2  61  66  68  35 F  ") << "the LM335 scan leaves it while the source is 0";

    toggle_temp_source(c);
    EXPECT_EQ(c.temp.Temp_source_flag, 1.0f);
    read_thermistors_at(therm);
    read_ad_card(c);
    // The LM335 count before it advances, plus one; basement first.
    EXPECT_EQ(line(), " 3  61  66  68  35 F  ");
    toggle_temp_source(c);
    EXPECT_EQ(c.temp.Temp_source_flag, 0.0f);

    c.test.Auto_test_flag = 0;
    put(c, 22, 39, 7, std::string(22, 'x'));
    read_thermistors_at(therm);
    read_ad_card(c);
    EXPECT_EQ(line(), std::string(22, 'x'));
}

}  // namespace
