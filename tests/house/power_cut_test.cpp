// The house loses its power and gets it back: what the disk keeps, and
// what the controller does when it starts again on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/scenario_run.h"
#include "support/workdir.h"

namespace {

// The house is opened (door unlocked, then the downstairs door) and the
// sirens sound when the power goes; the door stays open through the outage.
const std::string Alarm_then_cut =
    "start 03-15-2025 12:00:00\n"
    "seed 5\n"
    "lm335 35 67 65 60\n"
    "run 5\n"
    "sensors 254\n"
    "run 3\n"
    "sensors 252\n"
    "run 20\n"
    "power cut\n"
    "run 30\n"
    "power on\n"
    "run 30\n";

std::vector<std::string> lines_of(const std::string& text, const std::string& end = "\n") {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t next; (next = text.find(end, at)) != std::string::npos; at = next + end.size())
        out.push_back(text.substr(at, next - at));
    return out;
}

// The files a run left, by name.
std::map<std::string, std::string> files_left() {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator("."))
        files[e.path().filename().string()] = whole_file(e.path().string());
    return files;
}

TEST(PowerCut, InTheMiddleOfAnAlarmTheControllerStartsAgainOnWhatSurvived) {
    WorkDir work;
    std::string transcript = scenario_transcript(Alarm_then_cut);
    std::vector<std::string> lines = lines_of(transcript);
    size_t cut = 0, on = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "12:00:28.00 POWER cut") cut = i;
        if (lines[i] == "12:00:58.00 POWER on") on = i;
    }
    ASSERT_GT(cut, 0u) << transcript;
    // The sirens were on; nothing happens while the power is off.
    size_t board = cut;
    while (board > 0 && lines[board].compare(12, 6, "BOARD ") != 0) --board;
    EXPECT_EQ(lines[board].substr(12), "BOARD 11100000");
    ASSERT_EQ(on, cut + 1) << transcript;
    // Start-up as on any start: the calibration shown, the board cleared
    // and the reset logged; then the open house is seen afresh.
    std::string after;
    for (size_t i = on + 1; i < lines.size(); ++i) after += lines[i].substr(12) + "\n";
    EXPECT_EQ(lines[on + 1].substr(0, 8), "12:01:00") << after;
    EXPECT_NE(after.find("BOARD 00000000\nCOM2 \\n\nCOM2 System reset. 35 F\n"), std::string::npos) << after;
    EXPECT_NE(after.find("COM2 Kitchen Door UNLOCKED. Downstairs door/window OPEN. 35 F"), std::string::npos) << after;

    // HOUSE.LOG: every line logged before the cut, then the new start's.
    std::vector<std::string> log = lines_of(whole_file("house.log"), "\r\n");
    std::vector<std::string> texts;
    for (const std::string& l : log) texts.push_back(l.substr(24));
    const std::vector<std::string> expected = {"System reset.",
                                               "Kitchen Door UNLOCKED.",
                                               "Downstairs door/window OPEN.",
                                               "Bell + Horn1 + Horn2 activated.",
                                               "System reset.",
                                               "Kitchen Door UNLOCKED. Downstairs door/window OPEN."};
    ASSERT_GE(texts.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 6), expected);
    EXPECT_EQ(log[4].substr(0, 8), "12:01:00");
    EXPECT_EQ(whole_file("menu0.log").size(), 4008u);
}

TEST(PowerCut, TheSameScenarioAndSeedGiveTheSameBytes) {
    auto run = [](const std::string& script) {
        WorkDir work;
        std::string transcript = scenario_transcript(script);
        return std::make_pair(transcript, files_left());
    };
    // Each cut comes while a snapshot's rename is still only in memory, so
    // the seed decides which snapshot the second one leaves.
    const std::string script =
        "start 03-15-2025 12:00:00\nlm335 35 67 65 60\nrun 40\nsensors 253\nrun 2\npower cut\nrun 5\npower on\n"
        "run 10\nsensors 251\nrun 2\npower cut\nrun 1\n";
    auto first = run(script);
    EXPECT_EQ(run(script), first);
    EXPECT_NE(first.first.find("POWER on"), std::string::npos);
    bool differs = false;
    for (int seed = 2; seed <= 6 && !differs; ++seed)
        differs =
            run("start 03-15-2025 12:00:00\nseed " + std::to_string(seed) + script.substr(25)).second != first.second;
    EXPECT_TRUE(differs) << "no seed changed what the cut left";
}

// A power cut at any moment leaves whole files: HOUSE.LOG with every line
// logged before the cut, whole snapshots, TEMP.LOG of whole lines.
TEST(PowerCut, AtAnyMomentTheFilesStayWhole) {
    static const std::regex temp_line(
        R"("\d\d:\d\d:\d\d","\d\d-\d\d-\d{4}","therm"(,-?\d+){4},"LM335"(,-?\d+){4}|"Ref: basement, 1st floor, 2nd floor, outside\.")");
    static const std::regex log_line(R"(\d\d:\d\d:\d\d  (\([ -]\d+ \)  )?(\[[ -]\d+ \]   )?\d\d-\d\d-\d{4}    .*)");
    // In auto test, with the logs started anew: snapshots, log lines and
    // temperature lines come every few seconds.
    // Seconds after the door opens.
    const double moments[] = {0.2, 0.6, 1.3, 2.05, 4.5, 11.7, 23.25, 39.9, 64.1};
    for (double at : moments)
        for (int seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE("cut at " + std::to_string(at) + " s, seed " + std::to_string(seed));
            WorkDir work;
            std::ostringstream script;
            script << "start 03-15-2025 12:00:00\nseed " << seed
                   << "\nlm335 35 67 65 60\nrun 2.5\nkey alt-0 left down\nrun 3\nsensors 254\nrun 3\nsensors 252\nrun "
                   << at << "\npower cut\nrun 1\n";
            std::string transcript = scenario_transcript(script.str());
            ASSERT_NE(transcript.find("POWER cut"), std::string::npos);
            std::string log = whole_file("house.log");
            ASSERT_EQ(log.substr(log.size() - 2), "\r\n");
            std::vector<std::string> log_lines = lines_of(log, "\r\n");
            for (const std::string& l : log_lines) EXPECT_TRUE(std::regex_match(l, log_line)) << l;
            // Every event sent on COM2 since the logs were started anew was
            // logged, and made durable, first.
            size_t next = 0;
            for (const std::string& l : lines_of(transcript)) {
                if (l < "12:00:04" || l.compare(12, 5, "COM2 ") != 0 || l.find(" hrs.") != std::string::npos) continue;
                std::string text = l.substr(17, l.rfind(' ', l.size() - 3) - 17);
                if (text.empty() || text == "\\n") continue;
                while (next < log_lines.size() && log_lines[next].find("    " + text) == std::string::npos) ++next;
                EXPECT_LT(next, log_lines.size()) << "sent but not in house.log: " << text;
                ++next;
            }
            std::string temp = whole_file("temp.log");
            EXPECT_EQ(temp.substr(temp.size() - 2), "\r\n");
            for (const std::string& l : lines_of(temp, "\r\n")) EXPECT_TRUE(std::regex_match(l, temp_line)) << l;
            for (const auto& [name, bytes] : files_left()) {
                if (name.rfind("menu", 0) != 0) continue;
                EXPECT_EQ(bytes.size(), 4008u) << name;
                EXPECT_EQ(bytes.substr(0, 7), std::string("\xFD\x00\xB8\x00\x00\xA0\x0F", 7)) << name;
            }
        }
}

TEST(PowerCut, ScenarioRules) {
    struct Case {
        const char* script;  // after the start line
        const char* problem;
    };
    const Case cases[] = {
        {"power cut\n", "power cut: the controller has not run yet"},
        {"run 1\npower cut\npower cut\n", "power cut: the power is already off"},
        {"power on\n", "power on: the power is on"},
        {"run 1\npower cut\nkey F1\n", "key: the power is off"},
        {"run 1\npower cut\nscreen\n", "screen: the power is off"},
        {"run 1\npower cut\nclock forward 10\n", "clock: the power is off"},
        {"run 1\npower cut\nrun 1\npower on\npower cut\n", "power cut: the controller has not run yet"},
        {"power off\n", "power: expected 'power cut' or 'power on'"},
        {"run 1\nseed 3\n", "seed may be given only once, before the first run"},
        {"seed 3\nseed 4\n", "seed may be given only once"},
        {"seed -1\n", "seed: '-1' is not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::istringstream in(std::string("start 03-15-2025 12:00:00\n") + c.script);
        sim::Scenario s;
        auto problems = sim::parse_scenario(in, s);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].text.rfind(c.problem, 0), 0u) << problems[0].text;
    }
    // While the power is off the house itself goes on: sensors, devices
    // and the disk can change.
    std::istringstream in(
        "start 03-15-2025 12:00:00\nseed 9\nrun 1\npower cut\nsensors 0\nx10 at 0x378\ndisk full\n"
        "lm335 1 2 3 4\nrun 5\npower on\nkey F1\nrun 1\n");
    sim::Scenario s;
    EXPECT_TRUE(sim::parse_scenario(in, s).empty());
    EXPECT_EQ(s.seed, 9u);
}

}  // namespace
