// Devices failing under a running controller, as rehearsal scripts: a
// serial line pulled and plugged back, a printer that jams and is cleared,
// the operator setting the clock forward or back.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "house/house.h"
#include "support/scenario_run.h"
#include "support/timeline.h"
#include "support/workdir.h"

namespace {

struct Line {
    double at;         // seconds of the day, from the stamp
    std::string text;  // the tag and its text
};

class DeviceFaults : public ::testing::Test {
protected:
    WorkDir dir;
    std::vector<Line> out;
    std::string transcript;

    void run(const std::string& script) {
        transcript = scenario_transcript(script);
        std::istringstream lines(transcript);
        for (std::string l; std::getline(lines, l);) {
            if (l.size() <= sim::Stamp_width || l[2] != ':') continue;  // screen rows
            out.push_back({timeline::stamp_seconds(l), l.substr(sim::Stamp_width)});
        }
    }
    // Stamps of the lines that begin with `prefix`.
    std::vector<double> times(const std::string& prefix) const {
        std::vector<double> t;
        for (const Line& l : out)
            if (l.text.compare(0, prefix.size(), prefix) == 0) t.push_back(l.at);
        return t;
    }
    static std::vector<std::string> log_lines() {
        std::ifstream in("house.log", std::ios::binary);
        std::vector<std::string> v;
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
    static size_t count_ending(const std::vector<std::string>& lines, const std::string& text) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.size() >= text.size() + 1 && l.compare(l.size() - text.size() - 1, text.size(), text) == 0;
        });
    }
};

// Opening at 12:00:05 with the house locked: the alarm message goes out on
// COM1 every cycle from then on.
const char Break_in[] =
    "start 03-15-2025 12:00:00\n"
    "run 5\n"
    "sensors 0xFB     # upstairs window open, no motion\n";

TEST_F(DeviceFaults, APulledSerialLineLosesOnlyWhatWasSentWhileItWasGone) {
    run(std::string(Break_in) +
        "run 10\n"
        "com1 gone\n"
        "com2 gone\n"
        "run 5\n"
        "sensors 0xEB     # and motion in the living room: the horns\n"
        "run 15\n"
        "com1 back\n"
        "com2 back\n"
        "run 20\n");
    std::vector<double> alarms = times("COM1 Alarm Condition. 12:00 03-15-2025");
    // Once a cycle before the line went, nothing while it was gone, once a
    // cycle again from the first cycle after it came back.
    EXPECT_EQ(std::count_if(alarms.begin(), alarms.end(), [](double t) { return t > 43215 && t < 43235; }), 0);
    EXPECT_GE(std::count_if(alarms.begin(), alarms.end(), [](double t) { return t < 43215; }), 8);
    EXPECT_GE(std::count_if(alarms.begin(), alarms.end(), [](double t) { return t > 43235; }), 15);
    ASSERT_NE(std::upper_bound(alarms.begin(), alarms.end(), 43235.0), alarms.end());
    EXPECT_LT(*std::upper_bound(alarms.begin(), alarms.end(), 43235.0), 43237.5);

    // The controller went on without the lines: the horns came on and were
    // logged while COM2 was gone, the aux alarm after it was back.
    std::vector<std::string> log = log_lines();
    EXPECT_EQ(count_ending(log, "Bell + Horn1 + Horn2 activated."), 1u);
    EXPECT_TRUE(times("COM2 Bell + Horn1 + Horn2 activated.").empty());
    EXPECT_FALSE(times("BOARD 11100000").empty());
    std::vector<double> aux = times("COM2 Aux alarm activated.");
    ASSERT_EQ(aux.size(), 1u);
    EXPECT_GT(aux[0], 43245);  // 45 s into the alarm
}

TEST_F(DeviceFaults, AJammedPrinterMissesItsLinesAndPrintsAgainOnceCleared) {
    run("start 03-15-2025 12:00:00\n"
        "run 2\n"
        "key alt-p\n"
        "run 2\n"
        "printer jammed\n"
        "sensors 254\n"
        "run 3\n"
        "printer ok\n"
        "sensors 255\n"
        "run 3\n"
        "printer absent\n"
        "run 3\n"
        "printer ok\n"
        "key F9\n"
        "run 3\n");
    std::vector<std::string> printed;
    for (const Line& l : out)
        if (l.text.rfind("PRINTER ", 0) == 0) printed.push_back(l.text.substr(l.text.find("    ") + 4));
    EXPECT_EQ(printed, (std::vector<std::string>{"Kitchen Door locked.", "System reset."}));
    // Every event reached the log and COM2 all the same.
    std::vector<std::string> log = log_lines();
    EXPECT_EQ(count_ending(log, "Kitchen Door UNLOCKED."), 1u);
    EXPECT_EQ(times("COM2 Kitchen Door UNLOCKED.").size(), 1u);
}

// The operator sets the clock while the window alarm runs, 3 s before its
// bell is due. Whichever way the clock goes, the alarm reads as having run
// past its stages (a clock set back counts, like midnight, as the rest of a
// day), so the bell comes on and the loops are given up at the first cycle
// after the jump; the house, quiet 5 s later, resets itself the shutoff
// delay after that cycle, on the new clock.
TEST_F(DeviceFaults, AnAlarmAcrossTheClockBeingSetEndsByTheNewClock) {
    struct Jump {
        const char* command;
        double by;
    };
    for (const Jump& j : {Jump{"clock forward 3600", 3600}, Jump{"clock back 3600", -3600},
                          Jump{"clock back 600", -600}, Jump{"clock forward 300", 300}}) {
        SCOPED_TRACE(j.command);
        out.clear();
        std::remove("house.log");
        run(std::string(Break_in) + "run 3\n" + j.command + "\n" +
            "run 2\n"
            "screen\n"
            "run 3\n"
            "sensors 255\n"
            "run 310\n");
        double jumped = 43208 + j.by;
        std::vector<double> bell = times("COM2 Bell activated.");
        ASSERT_EQ(bell.size(), 1u);
        EXPECT_GT(bell[0], jumped);
        EXPECT_LT(bell[0], jumped + 1.5);
        EXPECT_NE(transcript.find("Window sensors inactive."), std::string::npos);
        std::vector<double> resets = times("COM1 System reset. ");
        ASSERT_EQ(resets.size(), 2u);  // start-up and the shutoff
        EXPECT_GT(resets[1], jumped + 300);
        EXPECT_LT(resets[1], jumped + 303);
        EXPECT_GT(times("BOARD 00000000").back(), resets[1] - 2);
    }
}

TEST_F(DeviceFaults, TheNightlyStepRunsAgainWhenTheClockIsSetBackAcrossIt) {
    run("start 03-15-2025 00:50:00\n"
        "until 01:10:00\n"
        "clock back 1800          # 00:40 again\n"
        "until 01:10:00\n"
        "clock forward 7200       # 03:10: 01:00 is jumped over\n"
        "run 60\n");
    std::vector<std::string> log = log_lines();
    EXPECT_EQ(count_ending(log, "System OK"), 2u);
    // A clock set back past midnight takes the date back with it.
    run("start 03-15-2025 00:10:00\n"
        "run 5\n"
        "clock back 3600\n"
        "run 5\n"
        "key F9\n"
        "run 2\n");
    log = log_lines();
    EXPECT_NE(log.back().find("23:10:"), std::string::npos) << log.back();
    EXPECT_NE(log.back().find("03-14-2025    System reset."), std::string::npos) << log.back();
}

}  // namespace
