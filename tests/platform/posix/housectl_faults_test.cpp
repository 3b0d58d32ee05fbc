// The real housectl when the machine around it fails: killed at any moment,
// its terminal hanging up, a serial device going away, the disk filling up.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/housectl.h"
#include "support/spawn.h"
#include "support/workdir.h"

namespace {

const char Alt_p[] = "\x1bp";  // the printer copy

// Problems of the log and the snapshots left in the working directory: a
// line that is not whole, a snapshot that is not 4008 bytes with its
// header and end byte.
std::vector<std::string> torn_files() {
    std::vector<std::string> problems;
    std::string log = whole_file("house.log");
    if (!log.empty() && (log.size() < 2 || log.compare(log.size() - 2, 2, "\r\n") != 0))
        problems.push_back("house.log ends inside a line");
    std::istringstream lines(log);
    for (std::string l; std::getline(lines, l);)
        if (l.size() < 25 || l[2] != ':' || l[5] != ':' || l.find("    ") == std::string::npos)
            problems.push_back("house.log line not whole: " + l);
    static const std::string header("\xFD\x00\xB8\x00\x00\xA0\x0F", 7);
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        std::string name = e.path().filename().string();
        if (name.rfind("menu", 0) != 0 || name.size() < 9 || name.compare(name.size() - 4, 4, ".log") != 0) continue;
        std::string bytes = whole_file(name);
        if (bytes.size() != 4008 || bytes.compare(0, 7, header) != 0 || bytes.back() != '\x1A')
            problems.push_back(name + " is not a whole snapshot: " + std::to_string(bytes.size()) + " bytes");
    }
    return problems;
}

class HousectlFaults : public ::testing::Test {
protected:
    void SetUp() override { give_to_controller_user(dir.path()); }
    WorkDir dir;
};

// Killed outright, twice in the same directory: once in start-up (at a
// random moment of its first seconds) and once in a busy run (a reset
// logged, printed and sent every few tenths of a second, for a random
// while), in either order and with a seed of each test's own. The files are
// whole after every kill.
class HousectlKilled : public HousectlFaults, public ::testing::WithParamInterface<int> {};

TEST_P(HousectlKilled, AtAnyMomentLeavesNoTornLineOrSnapshot) {
    std::mt19937 random(20240601 + GetParam());
    const bool busy_first = GetParam() % 2 == 1;
    for (bool busy : {busy_first, !busy_first}) {
        SCOPED_TRACE(busy ? "in a busy run" : "in start-up");
        spawn::OnTerminal p({HOUSECTL_PATH}, Simulated);
        if (!busy) {
            usleep(static_cast<useconds_t>(random() % 3000) * 1000);
        } else {
            ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
            // Resets until one is printed (F9 may be served before Alt-P).
            p.type(Alt_p);
            int presses = 0;
            do {
                p.type(F9);
            } while (!wait_for_file("printer.out", "System reset.", 0.15) && ++presses < 30);
            ASSERT_LT(presses, 30) << "the printer copy did not come on";
            for (int ms = static_cast<int>(300 + random() % 2200); ms > 0; ms -= 150) {
                p.type(F9);
                usleep(150 * 1000);
            }
        }
        kill(p.pid(), SIGKILL);
        EXPECT_EQ(p.finish(5), 128 + SIGKILL);
        for (const std::string& problem : torn_files()) ADD_FAILURE() << problem;
    }
    EXPECT_NE(whole_file("house.log").find("System reset."), std::string::npos);
    EXPECT_NE(whole_file("printer.out").find("System reset."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Seeds, HousectlKilled, ::testing::Range(0, 4));

// Hanging up the terminal ends the program at once, its files closed, as
// the hang-up would (128 + SIGHUP), whether or not it was started with the
// hangup signal ignored.
TEST_F(HousectlFaults, ATerminalThatHangsUpEndsTheProgramWithinASecond) {
    for (bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "hangup signal ignored" : "hangup signal");
        spawn::Start how;
        how.ignore_hangup = ignored;
        spawn::OnTerminal p({HOUSECTL_PATH}, Simulated, how);
        ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
        p.hang_up();
        EXPECT_EQ(p.finish(1.0), 128 + SIGHUP);
        EXPECT_EQ(p.standard_error(), "");
    }
}

// A serial device whose other end goes away (here the far side of a
// pseudo-terminal standing in for COM1) loses what is sent to it, and the
// controller cycles on: its clock keeps moving, it logs, F10 still ends it.
TEST_F(HousectlFaults, ASerialLineWhoseOtherEndGoesAwayDoesNotStopTheCycle) {
    int line = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(line, 0);
    ASSERT_EQ(grantpt(line), 0);
    ASSERT_EQ(unlockpt(line), 0);
    std::vector<std::string> env = Simulated;
    env.push_back(std::string("HOUSECTL_COM1=") + ptsname(line));
    spawn::OnTerminal p({HOUSECTL_PATH}, env);
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();

    // The door display gets the start-up reset first.
    std::string received;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (received.find("System reset. ") == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd pf{line, POLLIN, 0};
        if (poll(&pf, 1, 100) > 0) {
            char buf[256];
            ssize_t n = ::read(line, buf, sizeof buf);
            if (n > 0) received.append(buf, static_cast<size_t>(n));
        }
    }
    ASSERT_NE(received.find("System reset. "), std::string::npos) << received;
    ::close(line);

    // F9 sends its reset line on COM1 and logs it; with COM1 gone the
    // cycle goes on, and a second F9 a second later is served as well.
    for (int press = 0; press < 2; ++press) {
        p.type(F9);
        usleep(1500 * 1000);
    }
    std::string log = whole_file("house.log");
    size_t resets = 0;
    for (size_t at = log.find("System reset."); at != std::string::npos; at = log.find("System reset.", at + 1))
        ++resets;
    EXPECT_EQ(resets, 3u) << log;
    p.type(F10);
    EXPECT_EQ(p.finish(5), 0);
    EXPECT_EQ(p.standard_error(), "");
}

// With a file-size limit standing in for a full disk, the log stops
// growing on a whole line, and the controller goes on: its clock runs and
// an output test still switches the board.
TEST_F(HousectlFaults, AFullDiskLosesWholeLinesAndTheControllerGoesOn) {
    spawn::Start how;
    how.file_size = 250;  // the start-up line and a few more
    how.ignore_file_size_signal = true;
    spawn::OnTerminal p({HOUSECTL_PATH}, Simulated, how);
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    for (int i = 0; i < 10; ++i) {
        p.type(F9);
        usleep(500 * 1000);
    }
    size_t seen = p.output().size();
    p.type("\x1b[15~");  // F5: the aux alarm, bit 4: "Control byte sent 10000"
    EXPECT_TRUE(p.wait_for("10000", 10, seen));
    std::string log = whole_file("house.log");
    EXPECT_LE(log.size(), 250u);
    EXPECT_GT(log.size(), 250u - 39) << "the log was filled to its limit";
    for (const std::string& problem : torn_files()) ADD_FAILURE() << problem;
    p.type(F10);
    EXPECT_EQ(p.finish(5), 0);
    EXPECT_EQ(whole_file("house.log"), log);
}

}  // namespace
