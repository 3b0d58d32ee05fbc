// The bitscan program in a pseudo-terminal: a scan of the simulated house,
// a file it cannot write, and port access refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/terminal_program.h"
#include "support/workdir.h"

namespace {

const char Leave_alternate_screen[] = "\x1b[?1049l";

TerminalLaunch bitscan(const char* hardware) {
    TerminalLaunch how;
    how.path = BITSCAN_PATH;
    if (hardware) how.env.push_back(std::string("HOUSECTL_HARDWARE=") + hardware);
    return how;
}

std::string file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class BitscanProgram : public ::testing::Test {
protected:
    WorkDir dir;
};

TEST_F(BitscanProgram, ScansTheSimulatedHouseAndLeavesTheLastLinesOnTheScreen) {
    TerminalProgram p(bitscan("sim"));
    EXPECT_EQ(p.finish(20), 0) << p.standard_error();
    EXPECT_TRUE(p.terminal_restored());
    EXPECT_EQ(p.standard_error(), "");
    std::string lines = file("showbits");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 250);
    EXPECT_EQ(lines.rfind("20C  control=11111111  sensor=11111111\r\n", 0), 0u);
    EXPECT_NE(lines.find("\r\n380  control=0  sensor=11111111\r\n"), std::string::npos);
    const std::string& out = p.output();
    size_t left = out.rfind(Leave_alternate_screen);
    ASSERT_NE(left, std::string::npos);
    EXPECT_NE(out.find("3FE           11111111      11111111", left), std::string::npos) << out.substr(left);
}

TEST_F(BitscanProgram, AFileItCannotWriteEndsItWithTheReason) {
    std::filesystem::create_directory("showbits");
    TerminalProgram p(bitscan("sim"));
    EXPECT_EQ(p.finish(20), 1);
    EXPECT_TRUE(p.terminal_restored());
    EXPECT_EQ(p.standard_error(), "bitscan: cannot write showbits: Is a directory\n");
}

TEST_F(BitscanProgram, RefusedPortAccessOrUnknownHardwareStopsItBeforeTheScan) {
    TerminalLaunch refused = bitscan(nullptr);
    refused.as_nobody = true;
    for (const auto& [how, reason] : {std::pair{refused, "no access to the I/O ports 0x20C to 0x3FF"},
                                      std::pair{bitscan("mars"), "HOUSECTL_HARDWARE"}}) {
        TerminalProgram p(how);
        EXPECT_EQ(p.finish(20), 2) << reason;
        std::string err = p.standard_error();
        EXPECT_EQ(err.rfind("bitscan: ", 0), 0u) << err;
        EXPECT_NE(err.find(reason), std::string::npos) << err;
        EXPECT_TRUE(p.terminal_restored()) << reason;
        EXPECT_EQ(p.output(), "") << reason;
    }
    EXPECT_FALSE(std::filesystem::exists("showbits"));
}

}  // namespace
