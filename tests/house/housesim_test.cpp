// housesim as a program: scenarios checked whole, the transcript it writes,
// its exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "house/house.h"
#include "house/scenario.h"
#include "page/menu_file.h"
#include "support/shell.h"
#include "support/workdir.h"

namespace {

// Runs the housesim program through the shell on short scenario scripts and checks its exit
// status, its two output streams and the files it leaves behind. A test hands its script to run(),
// which writes it to a file and calls run_args(); the Result that comes back splits the transcript
// into lines, and tagged() picks out those of one device or event. Status 2 with an empty
// transcript means the script was refused, 0 that it ran. Files such as house.log are read after
// the run that wrote them. One test at the end calls the scenario functions directly instead.
struct Result : ShellRun {
    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
};

class Housesim : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so this lasts for one test; two runs inside the
    // same test share it.
    WorkDir dir;

    // housesim with `args`; its standard input a pipe from `feed` when given.
    Result run_args(const std::string& args, const std::string& feed = "") {
        // The arguments are pasted in unquoted, so the shell splits them: "a.scn b.scn" reaches
        // housesim as two arguments and "" as none. With a feed the command reads like "cat
        // scenario.scn | housesim -".
        std::string command = (feed.empty() ? "" : feed + " | ") + std::string(HOUSESIM_PATH) + " " + args;
        // Result is an aggregate with a public base, so the braces fill the ShellRun part
        // directly. Giving Result a constructor of its own would stop this from compiling.
        return {run_shell(command)};
    }
    Result run(const std::string& scenario, const std::string& name = "test.scn") {
        // The stream is a temporary, destroyed at the end of this statement, so the script is
        // flushed and closed before housesim opens it. A named stream would still hold the text in
        // its buffer during the run.
        std::ofstream(name) << scenario;
        return run_args(name);
    }
    static std::string file(const std::string& name) { return whole_file(name); }
    static bool exists(const std::string& name) { return std::ifstream(name).good(); }
    // The lines of a result with this tag after the stamp.
    static std::vector<std::string> tagged(const Result& r, const std::string& tag) {
        std::vector<std::string> v;
        // The size test must come first, since compare() throws when its start lies past the end
        // of the line. The tag is matched as a prefix and the stamp is kept in the result, so
        // callers cut it off with substr. Screen rows are not skipped: one would count if the tag
        // stood at that same column.
        for (const std::string& l : r.lines())
            if (l.size() > sim::Stamp_width && l.compare(sim::Stamp_width, tag.size(), tag) == 0) v.push_back(l);
        return v;
    }
};

// Counts the characters of UTF-8 text by leaving out continuation bytes, those of the form
// 10xxxxxx. The three bytes E2 94 80 count as one: E2 & C0 is C0, while 94 and 80 both give 80.
size_t code_points(const std::string& s) {
    size_t n = 0;
    for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
    return n;
}

TEST_F(Housesim, BadScenariosAreRejectedBeforeAnythingRuns) {
    // The line number counts from 1 and includes blank and comment lines; the problem is a piece
    // of the message, not all of it.
    struct Case {
        std::string text;
        int line;
        const char* problem;
    };
    const Case cases[] = {
        {"start 03-15-2025 12:00:00\nrun 1\nfly away\n", 3, "unknown command"},
        {"start 02-29-2025 12:00:00\n", 1, "date"},
        {"start 02-29-2024 24:00:00\n", 1, "time"},
        {"start 13-01-2025 12:00:00\n", 1, "date"},
        {"# no start\nrun 5\n", 2, "start"},
        {"\n\n", 1, "empty"},
        {"start 03-15-2025 12:00:00\nstart 03-15-2025 12:00:00\n", 2, "start"},
        {"start 03-15-2025 12:00:00\nsensors 256\n", 2, "sensors"},
        {"start 03-15-2025 12:00:00\nsensors 0x1FF\n", 2, "sensors"},
        {"start 03-15-2025 12:00:00\nsensors\n", 2, "missing value"},
        {"start 03-15-2025 12:00:00\nrun -1\n", 2, "run"},
        {"start 03-15-2025 12:00:00\nrun 1 2\n", 2, "too many values"},
        {"start 03-15-2025 12:00:00\nrun ten\n", 2, "run"},
        {"start 03-15-2025 12:00:00\nuntil 12:60:00\n", 2, "until"},
        {"start 03-15-2025 12:00:00\nkey F1 F11\n", 2, "unknown key name 'F11'"},
        {"start 03-15-2025 12:00:00\nkey alt-\n", 2, "unknown key name"},
        // Numbers out of any range are errors of their line, never a crash.
        {"start 03-15-2025 12:00:00\nkey F99999999999\n", 2, "unknown key name 'F99999999999'"},
        {"start 03-15-2025 12:00:00\nkey f010\n", 2, "unknown key name 'f010'"},
        {"start 03-15-2025 12:00:00\nkey F0\n", 2, "unknown key name 'F0'"},
        {"start 03-15-2025 12:00:00\nrun 1" + std::string(300, '0') + "\n", 2, "hundred years"},
        {"start 03-15-2025 12:00:00\nrun 3000000000\nrun 200000000\n", 3, "hundred years"},
        {"start 03-15-2025 12:00:00\nx10 at 0x300\n", 2, "printer-port address"},
        {"start 03-15-2025 12:00:00\nx10 receive 6 20\n", 2, "no X-10 interface"},
        {"start 03-15-2025 12:00:00\nx10 at 0x378\nx10 receive 16 20\n", 3, "house value"},
        {"start 03-15-2025 12:00:00\nx10 at 888\nx10 receive 6 32\n", 3, "key value"},
        {"start 03-15-2025 12:00:00\nx10 at 0x378\nx10 absent\nx10 silent\n", 4, "no X-10 interface"},
        {"start 03-15-2025 12:00:00\nx10 loud\n", 2, "x10"},
        {"start 03-15-2025 12:00:00\nrun 2\ncom2 absent\n", 3, "before the first run"},
        {"start 03-15-2025 12:00:00\nprinter gone\n", 2, "printer absent"},
        {"start 03-15-2025 12:00:00\ndisk\n", 2, "disk full"},
        {"start 03-15-2025 12:00:00\ndisk broken\n", 2, "disk readonly"},
        {"start 03-15-2025 12:00:00\ndisk full now\n", 2, "disk ok"},
        {"start 03-15-2025 12:00:00\ncom1 absent\n", 2, "com1 gone"},
        {"start 03-15-2025 12:00:00\ncom2 lost\n", 2, "com2 gone"},
        {"start 03-15-2025 12:00:00\nprinter jammed now\n", 2, "printer jammed"},
        {"start 03-15-2025 12:00:00\nclock back 86401\n", 2, "0 to 86400"},
        {"start 03-15-2025 12:00:00\nclock back -5\n", 2, "clock back"},
        {"start 03-15-2025 12:00:00\nclock set 12:00:00\n", 2, "clock forward SECONDS"},
    };
    for (const Case& k : cases) {
        Result r = run(k.text, "bad.scn");
        EXPECT_EQ(r.status, 2) << k.text;
        // An empty transcript shows that the good lines ahead of the bad one were not run either.
        EXPECT_TRUE(r.out.empty()) << k.text;
        std::string where = "bad.scn:" + std::to_string(k.line) + ": ";
        EXPECT_NE(r.err.find(where), std::string::npos) << k.text << r.err;
        EXPECT_NE(r.err.find(k.problem), std::string::npos) << k.text << r.err;
    }
    // Every bad line is reported, not only the first.
    Result r = run("start 03-15-2025 12:00:00\nwait 1\nrun 1\nkey nokey\n", "bad.scn");
    EXPECT_NE(r.err.find("bad.scn:2: "), std::string::npos);
    EXPECT_NE(r.err.find("bad.scn:4: "), std::string::npos);
}

TEST_F(Housesim, UsageAndUnreadableScenario) {
    // No argument, one too many, and a file that does not exist all end in the same usage text and
    // status.
    for (const char* args : {"", "a.scn b.scn", "missing.scn"}) {
        Result r = run_args(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("usage: housesim SCENARIO"), std::string::npos) << args;
        EXPECT_TRUE(r.out.empty()) << args;
    }
    EXPECT_NE(run_args("missing.scn").err.find("missing.scn"), std::string::npos);
}

TEST_F(Housesim, ScreenIsTheStampThenTwentyFiveRowsBetweenBars) {
    Result r = run("start 03-15-2025 12:00:00\nrun 5.5\nscreen\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto lines = r.lines();
    auto it = std::find(lines.begin(), lines.end(), "12:00:05.50 SCREEN");
    ASSERT_NE(it, lines.end()) << r.out;
    // One SCREEN line and 25 rows. The assertion also keeps the indexing up to it[24] below within
    // the vector.
    ASSERT_EQ(lines.end() - it, 26);  // the screen is the last thing
    for (auto row = it + 1; row != lines.end(); ++row) {
        // 80 columns and two bars. Characters are counted, not bytes, because a cell outside ASCII
        // takes several bytes in UTF-8.
        EXPECT_EQ(code_points(*row), 82u) << *row;
        EXPECT_EQ(row->front(), '|');
        EXPECT_EQ(row->back(), '|');
    }
    EXPECT_EQ(it[1].substr(0, 4), "|x? ");
    // it[0] is the SCREEN line, so it[24] is the 24th row, the last but one. The final digit of
    // the clock is left out, so the second it shows is not fixed here.
    EXPECT_EQ(it[24].substr(0, 9), "| 12:00:0");
}

TEST_F(Housesim, HouseDevicesAndTimeCommands) {
    Result r =
        run("start 03-15-2025 23:59:50   # just before midnight\n"
            "x10 at 0x3BC\n"
            "com2 absent\n"
            "sensors 0xFE\n"
            "run 2\n"
            "key F1 F2\n"
            "x10 receive 6 20\n"
            "key alt-x\n"
            "until 00:00:05\n"
            "screen\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(tagged(r, "COM2").empty());
    auto x10 = tagged(r, "X10");
    // One line comes before the keys, then one each for F1 and F2. The signal taken in by "x10
    // receive" adds no line of its own; it shows on the screen and in the log instead.
    ASSERT_EQ(x10.size(), 3u) << r.out;
    EXPECT_EQ(x10[0].substr(sim::Stamp_width), "X10 4 1 16");
    EXPECT_EQ(x10[1].substr(sim::Stamp_width), "X10 4 6 20");  // in the order pressed
    EXPECT_EQ(x10[2].substr(sim::Stamp_width), "X10 4 7 20");
    EXPECT_NE(r.out.find("|x10>Xmas lights on "), std::string::npos);
    EXPECT_NE(r.out.find("00:00:05.00 SCREEN\n"), std::string::npos);
    // The door was seen unlocked: the board's sensor byte was 0xFE.
    EXPECT_NE(r.out.find("Kitchen Door unlocked."), std::string::npos);
    // The signal came at 23:59:52, two seconds into the run, so the entry bears the old date
    // although the run ends after midnight.
    EXPECT_NE(whole_file("house.log").find("03-15-2025    23:59 Xmas lights on"), std::string::npos);
}

TEST_F(Housesim, KeysAtTheEndGetOneMoreSecond) {
    Result r = run("start 03-15-2025 12:00:00\nx10 at 0x378\nrun 4\nkey F1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto x10 = tagged(r, "X10");
    ASSERT_EQ(x10.size(), 2u) << r.out;
    EXPECT_EQ(x10[1].substr(sim::Stamp_width), "X10 4 6 20");
    // The key falls at 12:00:04 with no run after it, so the extra second ends at 12:00:05. Stamps
    // have a fixed width and compare as text; the trailing space is cut off because with it an
    // equal stamp would compare as greater.
    EXPECT_LE(r.lines().back().substr(0, sim::Stamp_width - 1), "12:00:05.00");
}

TEST_F(Housesim, F10EndsTheRunWithExit) {
    Result r = run("start 03-15-2025 12:00:00\nrun 2\nkey F10\nrun 60\nscreen\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto lines = r.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(sim::Stamp_width), "EXIT");
    // F10 is pressed at 12:00:02, so the exit must come within 1.1 s, long before the 60 s run
    // that follows in the script would end.
    EXPECT_LT(lines.back(), "12:00:03.10");
    EXPECT_TRUE(tagged(r, "SCREEN").empty());
}

TEST_F(Housesim, TheSameScenarioGivesTheSameBytes) {
    const char* scenario =
        "start 07-04-2025 14:59:00\n"
        "x10 at 0x278\n"
        "sensors 255\n"
        "run 30\n"
        "key alt-x F4\n"
        "x10 receive 7 28\n"
        "run 90.25\n"
        "sensors 253\n"
        "run 20\n"
        "screen\n";
    // Both runs use the same directory, the second after the first, so files left by the first
    // must not change the transcript either.
    Result a = run(scenario), b = run(scenario);
    ASSERT_EQ(a.status, 0) << a.err;
    // Guards against two equal but nearly empty transcripts passing as a match.
    EXPECT_GT(a.lines().size(), 30u);
    EXPECT_EQ(a.out, b.out);
}

TEST_F(Housesim, AScenarioReadStepByStepRunsAsOneHeldWhole) {
    // A file is read again as it runs, a pipe is held whole: the same
    // bytes. Devices, keys and a picture at the start, steps sharing a
    // moment, a comment, a blank line, and keys at the very end.
    const char* scenario =
        "start 07-04-2025 23:59:30\n"
        "x10 at 0x378\n"
        "key F1\n"
        "screen\n"
        "sensors 254\n"
        "run 2\n"
        "key F2   # two keys at one moment, then a picture\n"
        "key F3\n"
        "screen\n"
        "\n"
        "run 40\n"
        "sensors 0xFD\n"
        "run 0\n"
        "x10 receive 6 20\n"
        "until 00:01:00\n"
        "key F9\n";
    std::ofstream("scenario.scn") << scenario;
    // This local name hides the fixture's file() for the rest of the test. The pipe is given once
    // by its device path and once as "-", so both ways of naming standard input are compared with
    // the file.
    Result file = run_args("scenario.scn"), pipe = run_args("/dev/stdin", "cat scenario.scn");
    Result input = run_args("-", "cat scenario.scn");
    ASSERT_EQ(file.status, 0) << file.err;
    ASSERT_EQ(pipe.status, 0) << pipe.err;
    ASSERT_EQ(input.status, 0) << input.err;
    // Equal output alone would not show that the pictures were taken, since all three runs could
    // lack them.
    EXPECT_EQ(tagged(file, "SCREEN").size(), 2u);
    EXPECT_EQ(file.out, pipe.out);
    EXPECT_EQ(file.out, input.out);
}

TEST_F(Housesim, ADashReadsTheScenarioFromStandardInput) {
    // The doubled backslashes leave \n in the shell command, where printf turns it into a line
    // break.
    Result r = run_args("-", "printf 'start 03-15-2025 12:00:00\\nrun 4\\n'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(tagged(r, "COM1").empty()) << r.out;
    // Its bad lines are named as standard input's, and nothing runs.
    r = run_args("-", "printf 'start 03-15-2025 12:00:00\\nfly away\\n'");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("stdin:2: unknown command 'fly'"), std::string::npos) << r.err;
}

// The date each line of a transcript falls on: the start date until the
// first DATE line, then the date the last one named.
TEST_F(Housesim, EachNewDateIsNamedOnceAtItsMidnight) {
    // An alarm that sends a line every second, across a leap day, a clock
    // set back over midnight and one set forward by a whole day.
    Result r =
        run("start 02-28-2024 23:59:50\n"
            "sensors 0xFD            # locked, the downstairs door open\n"
            "until 00:00:20\n"
            "clock back 60           # 02-28 23:59:20\n"
            "until 00:00:10\n"
            "clock forward 86400     # 03-01 00:00:10\n"
            "run 5\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> dates = tagged(r, "DATE");
    // Two midnights passed by running and two clock settings that land on another day: 02-29, back
    // to 02-28, 02-29 again, then 03-01.
    ASSERT_EQ(dates.size(), 4u) << r.out;
    EXPECT_EQ(dates[0], "00:00:00.00 DATE 02-29-2024");
    // A date line caused by setting the clock is checked to the second, with the hundredths left
    // open; one caused by midnight must read exactly 00:00:00.00.
    EXPECT_EQ(dates[1].substr(0, 9), "23:59:20.");
    EXPECT_EQ(dates[1].substr(sim::Stamp_width), "DATE 02-28-2024");
    EXPECT_EQ(dates[2], "00:00:00.00 DATE 02-29-2024");
    EXPECT_EQ(dates[3].substr(0, 9), "00:00:10.");
    EXPECT_EQ(dates[3].substr(sim::Stamp_width), "DATE 03-01-2024");
    // Between two DATE lines time only goes forward: each stands where the
    // clock went round or was set to another day.
    std::string last;
    for (const std::string& l : r.lines()) {
        if (l.size() < sim::Stamp_width || l[2] != ':') continue;  // a screen row
        std::string at = l.substr(0, sim::Stamp_width - 1);
        if (l.compare(sim::Stamp_width, 4, "DATE") != 0) {
            EXPECT_GE(at, last) << l;
        }
        // DATE lines are exempt from the comparison but still set the mark. After 23:59:59 the
        // DATE line at 00:00:00.00 becomes the new floor, and later lines are measured from there.
        last = at;
    }
    // A day that ends the run is named even when nothing follows its
    // midnight; here a new year's.
    r = run("start 12-31-2026 23:59:59\nrun 1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tagged(r, "DATE"), std::vector<std::string>{"00:00:00.00 DATE 01-01-2027"});
    EXPECT_EQ(r.lines().back(), "00:00:00.00 DATE 01-01-2027");
}

// The check reads the script once and keeps no steps, only facts such as whether keys stand at the
// end, so the run has to read the text again. Here the second reading meets F99, which is no key
// name, and must throw instead of skipping it.
TEST(ScenarioRun, AScriptChangedAfterItsCheckIsNotRun) {
    WorkDir dir;
    std::istringstream checked_text("start 03-15-2025 12:00:00\nrun 5\nkey F1\n");
    sim::Scenario checked;
    ASSERT_TRUE(sim::check_scenario(checked_text, checked).empty());
    EXPECT_TRUE(checked.steps.empty());
    EXPECT_TRUE(checked.keys_at_end);
    std::istringstream changed("start 03-15-2025 12:00:00\nrun 5\nkey F99\n");
    std::FILE* out = std::tmpfile();
    EXPECT_THROW(sim::run_scenario(changed, checked, out), std::runtime_error);
    std::fclose(out);
}

TEST_F(Housesim, AFullDiskLosesLogLinesWholeAndTheHouseGoesOn) {
    Result r =
        run("start 03-15-2025 12:00:00\n"
            "run 5                 # start-up shows the calibration for 2 s\n"
            "key alt-p\n"
            "disk full\n"
            "sensors 0xFE          # unlocked: logged, printed, sent\n"
            "run 3\n"
            "key F2\n"
            "run 2\n"
            "disk ok\n"
            "sensors 0xFF          # locked again\n"
            "run 3\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string log = file("house.log");
    // The door opened while the disk was full, and its line must not turn up later either, once
    // there is room again.
    EXPECT_EQ(log.find("UNLOCKED"), std::string::npos) << log;
    // Whole lines only: the one before the full disk and the one after.
    std::vector<std::string> lines;
    std::istringstream in(log);
    // Log lines end in CR LF and getline removes just the LF, which is why the expected texts
    // below end in \r.
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 2u) << log;
    EXPECT_EQ(lines[0], "12:00:02  03-15-2025    System reset.\r");
    // The first eight characters, the time of day, are skipped because the exact second of this
    // event is not fixed.
    EXPECT_EQ(lines[1].substr(8), "  03-15-2025    Kitchen Door locked.\r");
    // getline returns a last line with or without its line end, so the count of two would not
    // notice a missing one.
    EXPECT_EQ(log.back(), '\n');
    // Everything else went on: the event line, the printer copy, F2's
    // switching, the next event.
    auto sent = tagged(r, "COM2");
    auto has = [](const std::vector<std::string>& v, const std::string& text) {
        return std::any_of(v.begin(), v.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has(sent, "COM2 Kitchen Door UNLOCKED. 0 F")) << r.out;
    EXPECT_TRUE(has(tagged(r, "PRINTER"), "03-15-2025    Kitchen Door UNLOCKED.")) << r.out;
    EXPECT_TRUE(has(tagged(r, "BOARD"), "BOARD 00000010")) << r.out;
    EXPECT_TRUE(has(sent, "COM2 Kitchen Door locked. 0 F")) << r.out;
    // Deleting still worked: the lock removed the snapshots.
    EXPECT_FALSE(exists("menu0.log"));
}

TEST_F(Housesim, AReadOnlyDiskKeepsEveryFileAsItWas) {
    Result r =
        run("start 03-15-2025 12:00:00\n"
            "sensors 0xFE\n"
            "run 5\n"
            "disk readonly\n"
            "sensors 0xFC          # a window opens\n"
            "run 2\n"
            "key alt-0\n"
            "run 2\n"
            "sensors 0xFE          # the window closes\n"
            "run 2\n"
            "sensors 0xFF          # locked: the snapshots would go\n"
            "run 2\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string log = file("house.log");
    // Matching is by case: the window's event is logged with OPEN in capitals, and UNLOCKED does
    // not contain it.
    EXPECT_EQ(log.find("OPEN"), std::string::npos) << log;
    EXPECT_NE(log.find("Kitchen Door UNLOCKED."), std::string::npos) << log;
    EXPECT_EQ(log.find("New alarm log"), std::string::npos) << log;
    EXPECT_FALSE(exists("temp.log"));
    // The snapshot is the one of the unlocking, not of the window.
    PageImage page{};
    // The file must still be there although the house was locked at the end; on a writable disk
    // locking removes it, as the test before this one checks.
    ASSERT_TRUE(decode_menu_file(file("menu0.log"), page));
    // With sensors 0xFE the downstairs is shut and with 0xFC it is open, so this text dates the
    // picture to before the disk became read-only.
    EXPECT_EQ(row_text(page, 6).substr(39, 30), "Downstairs doors/windows shut.");
    // The events still went out on COM2, up to the last one, though none of them could be logged.
    EXPECT_NE(tagged(r, "COM2").back().find("Kitchen Door locked."), std::string::npos) << r.out;
}

}  // namespace
