// The simulated house's temperature devices as scenarios set them up:
// adcard, lm335 and gameport.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "house/scenario.h"
#include "support/scenario_run.h"
#include "support/workdir.h"

namespace {

std::vector<sim::ScenarioProblem> check(const std::string& text) {
    std::istringstream in("start 03-15-2025 12:00:00\n" + text);
    sim::Scenario s;
    return sim::parse_scenario(in, s);
}

// The transcript and TEMP.LOG of a scenario run in a fresh directory.
struct Rehearsal {
    std::string transcript, temp_log;
};
Rehearsal run(const std::string& text) {
    WorkDir dir;
    std::ofstream("temp.ini") << "1000,200,4.595E-4,1.16E-4,4.477E-8,1000,200,4.595E-4,1.16E-4,4.477E-8,"
                                 "1000,200,4.595E-4,1.16E-4,4.477E-8,1000,200,4.595E-4,1.16E-4,4.477E-8";
    Rehearsal r;
    r.transcript = scenario_transcript("start 03-15-2025 12:00:00\n" + text);
    r.temp_log = whole_file("temp.log");
    return r;
}

TEST(TemperatureScenario, BadDeviceLinesAreRejected) {
    struct Case {
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"adcard\n", "adcard: expected"},
        {"adcard broken\n", "adcard: expected"},
        {"adcard stuck now\n", "too many values"},
        {"adcard input\n", "missing value"},
        {"adcard input 8\n", "not an input 0..7"},
        {"adcard input -1\n", "not an input 0..7"},
        {"lm335 1 2 3\n", "missing value"},
        {"lm335 1 2 3 4 5\n", "too many values"},
        {"lm335 70 70 70 201\n", "'201' is not a degrees F"},
        {"lm335 -101 70 70 70\n", "'-101'"},
        {"lm335 70.5 70 70 70\n", "'70.5'"},
        {"lm335 - 70 70 70\n", "'-'"},
        {"gameport 1 2 3 32768\n", "'32768' is not a count"},
        {"gameport 1 2 3 -4\n", "'-4'"},
        {"gameport 1 2 3\n", "missing value"},
    };
    for (const Case& k : cases) {
        std::vector<sim::ScenarioProblem> p = check(k.text);
        ASSERT_EQ(p.size(), 1u) << k.text;
        EXPECT_EQ(p[0].line, 2) << k.text;
        EXPECT_NE(p[0].text.find(k.problem), std::string::npos) << k.text << p[0].text;
    }
    EXPECT_TRUE(
        check("adcard absent\nadcard stuck\nadcard input 7\nlm335 -100 0 79 200\ngameport 0 1 500 32767\n").empty());
}

// The hour's TEMP.LOG line shows what each device gave: the sensors'
// temperatures, a stuck card's unchanged slots, the thermistors' counts.
TEST(TemperatureScenario, TheDevicesFeedTheHoursLog) {
    Rehearsal normal = run("lm335 35 67 65 60\ngameport 500 500 500 0\nrun 3700\n");
    EXPECT_EQ(normal.temp_log.substr(24), "\"therm\",77,77,77,0,\"LM335\",60,65,67,35\r\n") << normal.transcript;
    EXPECT_NE(normal.transcript.find("COM2 System reset. 35 F"), std::string::npos);

    // A card that never finishes after start-up: the first sample stays in
    // slot 0 only.
    Rehearsal stuck = run("lm335 40 40 40 40\nrun 5\nadcard stuck\nrun 3700\n");
    EXPECT_EQ(stuck.temp_log.substr(24), "\"therm\",0,0,0,0,\"LM335\",10,10,10,10\r\n") << stuck.transcript;

    // A card that reports input 7: every channel on the last calibration
    // row (basement 3206, first floor 3206, second floor 3199, outside 3201
    // counts for 50 F); no card at all: nothing but zeros.
    Rehearsal seven = run("adcard input 7\nlm335 50 50 50 50\nrun 3700\n");
    EXPECT_EQ(seven.temp_log.substr(24), "\"therm\",0,0,0,0,\"LM335\",51,51,48,49\r\n") << seven.transcript;
    Rehearsal none = run("run 3700\n");
    EXPECT_EQ(none.temp_log.substr(24), "\"therm\",0,0,0,0,\"LM335\",0,0,0,0\r\n");
    EXPECT_NE(none.transcript.find(" hrs. 0 F, 0 F, 0 F, 0 F"), std::string::npos);
}

}  // namespace
