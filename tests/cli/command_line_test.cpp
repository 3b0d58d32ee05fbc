// The command line of every program, through the programs: --help and
// --version answer and succeed, anything else is a usage error, and none
// opens anything in the working directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/spawn.h"
#include "support/workdir.h"
#include "version.h"

namespace {

struct Program {
    const char* name;
    const char* path;
};
const Program Housectl{"housectl", HOUSECTL_PATH};
const Program Housesim{"housesim", HOUSESIM_PATH};
const Program Pageview{"PAGEVIEW", PAGEVIEW_PATH};
const Program Bitscan{"bitscan", BITSCAN_PATH};
const Program Housereport{"housereport", HOUSEREPORT_PATH};

// The real house is asked for, and there is no terminal: a program that got
// past its command line would refuse for the terminal, or touch the ports.
const std::vector<std::string> Real_house{"HOUSECTL_HARDWARE=pc"};

bool empty_directory() { return std::filesystem::is_empty(std::filesystem::current_path()); }

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(CommandLine, HelpAndVersionAnswerAndSucceed) {
    for (const Program& p : {Housectl, Housesim, Pageview, Bitscan, Housereport}) {
        WorkDir dir;
        spawn::Ran help = spawn::run({p.path, "--help"}, Real_house);
        EXPECT_EQ(help.status, 0) << p.name << help.err;
        EXPECT_EQ(help.out.rfind(std::string("usage: ") + p.name, 0), 0u) << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");
        spawn::Ran h = spawn::run({p.path, "-h"}, Real_house);
        EXPECT_EQ(h.status, 0) << p.name << h.err;
        EXPECT_EQ(h.out, help.out) << p.name;
        EXPECT_EQ(h.err, "");

        spawn::Ran version = spawn::run({p.path, "--version"}, Real_house);
        EXPECT_EQ(version.status, 0) << p.name;
        EXPECT_EQ(version.out, std::string(p.name) + " " + House_version + "\n");
        EXPECT_EQ(version.err, "");
        EXPECT_TRUE(empty_directory()) << p.name;
    }
}

TEST(CommandLine, AnyOtherArgumentIsAUsageErrorBeforeAnythingIsOpened) {
    struct Case {
        Program program;
        std::vector<std::string> args;
        const char* named;  // what the error line names
    };
    const Case cases[] = {
        {Housectl, {"house.log"}, "\"house.log\""},
        {Housectl, {"--bogus"}, "\"--bogus\""},
        {Housectl, {"-hv"}, "\"-hv\""},
        {Housectl, {"--help=me"}, "--help takes no value"},
        {Housectl, {"--"}, "\"--\""},
        {Housectl, {""}, "\"\""},
        {Housectl, {"-"}, "\"-\""},
        {Housesim, {}, "missing SCENARIO"},
        {Housesim, {"a.scn", "b.scn"}, "\"b.scn\""},
        {Housesim, {"--bogus", "a.scn"}, "\"--bogus\""},
        {Housesim, {"--version=2"}, "--version takes no value"},
        {Pageview, {"menu0.log"}, "\"menu0.log\""},
        {Pageview, {"--next"}, "\"--next\""},
        {Bitscan, {"0x380"}, "\"0x380\""},
        {Bitscan, {"-v"}, "\"-v\""},
    };
    for (const Case& c : cases) {
        WorkDir dir;
        std::vector<std::string> argv{c.program.path};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        spawn::Ran r = spawn::run(argv, Real_house);
        std::string what = std::string(c.program.name) + " with " + std::to_string(c.args.size()) + " arguments";
        EXPECT_EQ(r.status, 2) << what << r.err;
        EXPECT_EQ(r.out, "") << what;
        EXPECT_EQ(first_line(r.err).rfind(std::string(c.program.name) + ": ", 0), 0u) << r.err;
        EXPECT_NE(first_line(r.err).find(c.named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string("usage: ") + c.program.name), std::string::npos) << r.err;
        EXPECT_TRUE(empty_directory()) << what;
    }
}

TEST(CommandLine, HousesimTakesAScenarioNamedLikeAnOptionAfterDoubleDash) {
    WorkDir dir;
    // Long enough for start-up's 2 s and the first serial lines.
    std::ofstream("-night.scn") << "start 12-01-2025 12:00:00\nrun 4\n";
    spawn::Ran r = spawn::run({HOUSESIM_PATH, "--", "-night.scn"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("12:00:0"), std::string::npos);
}

}  // namespace

TEST(CommandLine, AnUnknownHardwareIsRefusedOnOneLineThatTheTerminalCannotActOn) {
    // The value is repeated for the user, but an escape in it must reach
    // the terminal as text: "\x1B" rather than a control sequence.
    for (const Program& program : {Housectl, Bitscan}) {
        WorkDir dir;
        spawn::Ran r = spawn::run({program.path}, {"HOUSECTL_HARDWARE=a\x1b[2Jb\nc"});
        EXPECT_EQ(r.status, 2) << program.name << r.err;
        EXPECT_EQ(r.err, std::string(program.name) +
                             ": HOUSECTL_HARDWARE is \"a\\x1B[2Jb\\x0Ac\", which names no house: set it to pc (the "
                             "real house) or sim (the simulated house)\n")
            << program.name;
        EXPECT_TRUE(empty_directory()) << program.name;
    }
}
