// The bitscan program in a pseudo-terminal: a scan of the simulated house,
// a terminal too small, a file it cannot write, and port access refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/spawn.h"
#include "support/staging.h"
#include "support/workdir.h"

namespace {

// Runs the built bitscan in a pseudo-terminal and judges it from outside, by its exit status, its
// output, its standard error and the showbits file it leaves. Status 0 means a whole scan, 1 that
// the wait was ended or the file could not be written, 2 that the hardware could not be used.
// However it ends, the terminal must be restored. This sequence switches back from the alternate
// screen, so text after its last occurrence is what the user still sees.
const char Leave_alternate_screen[] = "\x1b[?1049l";

// bitscan's environment: HOUSECTL_HARDWARE as given, unset when null.
std::vector<std::string> hardware(const char* name) {
    // An entry without "=" asks for the variable to be removed; "sim" gives
    // "HOUSECTL_HARDWARE=sim".
    return {name ? std::string("HOUSECTL_HARDWARE=") + name : "HOUSECTL_HARDWARE"};
}

class BitscanProgram : public ::testing::Test {
protected:
    WorkDir dir;
};

TEST_F(BitscanProgram, ScansTheSimulatedHouseAndLeavesTheLastLinesOnTheScreen) {
    spawn::OnTerminal p({BITSCAN_PATH}, hardware("sim"));
    EXPECT_EQ(p.finish(20), 0) << p.standard_error();
    EXPECT_TRUE(p.terminal_restored());
    EXPECT_EQ(p.standard_error(), "");
    std::string lines = whole_file("showbits");
    // 0x20C to 0x3FF is 500 addresses, two to a line.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 250);
    EXPECT_EQ(lines.rfind("20C  control=11111111  sensor=11111111\r\n", 0), 0u);
    EXPECT_NE(lines.find("\r\n380  control=0  sensor=11111111\r\n"), std::string::npos);
    const std::string& out = p.output();
    size_t left = out.rfind(Leave_alternate_screen);
    ASSERT_NE(left, std::string::npos);
    // Searching from the last switch keeps rows drawn on the alternate screen from counting.
    EXPECT_NE(out.find("3FE           11111111      11111111", left), std::string::npos) << out.substr(left);
}

TEST_F(BitscanProgram, OnATerminalTooSmallTheNoticeShowsAndTheScanWaitsUntilItGrows) {
    const char notice[] = "bitscan needs an 80x25 terminal";
    spawn::Start small;
    // One row short of the 25 that the notice asks for.
    small.rows = 24;
    {
        spawn::OnTerminal p({BITSCAN_PATH}, hardware("sim"), small);
        ASSERT_TRUE(p.wait_for(notice, 10)) << p.standard_error();
        // The file must not be created while the program still waits.
        EXPECT_FALSE(std::filesystem::exists("showbits"));
        p.resize(25, 80);
        EXPECT_EQ(p.finish(20), 0) << p.standard_error();
        std::string lines = whole_file("showbits");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 250);
    }
    // Ctrl-C, a key on the raw terminal, or a signal to end, while it
    // waits, ends it before the scan.
    std::filesystem::remove("showbits");
    for (bool by_key : {true, false}) {
        spawn::OnTerminal p({BITSCAN_PATH}, hardware("sim"), small);
        ASSERT_TRUE(p.wait_for(notice, 10)) << by_key;
        if (by_key) p.type("\x03");
        else p.signal(SIGTERM);
        EXPECT_EQ(p.finish(10), 1) << by_key;
        EXPECT_TRUE(p.terminal_restored()) << by_key;
        EXPECT_EQ(p.standard_error(), "bitscan: ended while waiting for an 80x25 terminal; nothing was scanned\n");
        EXPECT_FALSE(std::filesystem::exists("showbits")) << by_key;
    }
}

TEST_F(BitscanProgram, AFileItCannotWriteEndsItWithTheReason) {
    // A directory of that name stops root too, which permission bits would not.
    std::filesystem::create_directory("showbits");
    spawn::OnTerminal p({BITSCAN_PATH}, hardware("sim"));
    EXPECT_EQ(p.finish(20), 1);
    EXPECT_TRUE(p.terminal_restored());
    EXPECT_EQ(p.standard_error(), "bitscan: cannot write showbits: Is a directory\n");
}

TEST_F(BitscanProgram, RefusedPortAccessOrUnknownHardwareStopsItBeforeTheScan) {
    // Run as root, the test runs it as another user: no port access.
    Staged staged{BITSCAN_PATH};
    struct Case {
        const char* hardware;
        spawn::Start how;
        const char* reason;
    };
    // With the variable unset the program goes for the real ports, which the other user is
    // refused; for "mars" the message has to name the variable.
    for (const Case& k : {Case{nullptr, staged.as_user(), "no access to the I/O ports 0x20C to 0x3FF"},
                          Case{"mars", {}, "HOUSECTL_HARDWARE"}}) {
        const char* reason = k.reason;
        spawn::OnTerminal p({staged[BITSCAN_PATH]}, hardware(k.hardware), k.how);
        EXPECT_EQ(p.finish(20), 2) << reason;
        std::string err = p.standard_error();
        EXPECT_EQ(err.rfind("bitscan: ", 0), 0u) << err;
        EXPECT_NE(err.find(reason), std::string::npos) << err;
        EXPECT_TRUE(p.terminal_restored()) << reason;
        // The refusal comes before anything is drawn, so not even a screen switch reaches the
        // terminal.
        EXPECT_EQ(p.output(), "") << reason;
    }
    EXPECT_FALSE(std::filesystem::exists("showbits"));
}

}  // namespace
