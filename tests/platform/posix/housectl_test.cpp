// The housectl program on the simulated house, in a pseudo-terminal: how it
// starts, refuses to start, takes keys typed ahead, and leaves the terminal,
// and that nothing the terminal, a signal or the file system does can freeze
// its control loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/housectl.h"
#include "support/spawn.h"
#include "support/workdir.h"

namespace {

const char Leave_alternate_screen[] = "\x1b[?1049l";
const char Reset[] = "System reset.";

// Lines of a file of the working directory that end with `text`.
int count_lines(const std::string& name, const std::string& text) {
    std::ifstream in(name, std::ios::binary);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0) ++n;
    }
    return n;
}

// Run as root, the test runs housectl as the user it would become, in a
// directory of that user's: the program as it runs once started.
class Housectl : public ::testing::Test {
protected:
    void SetUp() override { give_to_controller_user(dir.path()); }
    WorkDir dir;
    Staged staged{HOUSECTL_PATH, Lister, PAGER_PROBE_PATH};
    const std::string& housectl = staged[HOUSECTL_PATH];
};

TEST_F(Housectl, F10EndsTheProgramAndHandsTheTerminalBack) {
    spawn::OnTerminal p({housectl}, Simulated, staged.as_user());
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    // Ctrl-C is a key, not a signal.
    p.type("\x03");
    ASSERT_TRUE(p.wait_for("Alt-H,J,K for help", 5));
    usleep(300 * 1000);
    EXPECT_TRUE(p.running());

    p.type(F10);
    EXPECT_EQ(p.finish(10), 0);
    const std::string& out = p.output();
    EXPECT_NE(out.find("Program ended."), std::string::npos);
    // Nothing comes after leaving the alternate screen.
    size_t left = out.rfind(Leave_alternate_screen);
    ASSERT_NE(left, std::string::npos);
    EXPECT_EQ(left + std::strlen(Leave_alternate_screen), out.size());
    EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);  // the cursor is shown again
    EXPECT_TRUE(p.terminal_restored());
    EXPECT_EQ(p.standard_error(), "");
    // The simulated house's serial lines are files of the working directory.
    EXPECT_TRUE(std::filesystem::exists("com1.out"));
}

// Keys typed before start-up has installed the keys are plain keys, not
// commands: here Alt-P (printer copy) and Alt-0 (new logs). Typed once it
// runs, Alt-P turns the printer copy on, and F9's reset is the one line
// printed.
TEST_F(Housectl, KeysTypedBeforeStartUpAreNoCommands) {
    spawn::Start how = staged.as_user();
    how.typed_ahead =
        "\x1bp\x1b"
        "0";
    spawn::OnTerminal p({housectl}, Simulated, how);
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    usleep(1000 * 1000);  // the first cycles and their key flushes
    p.type("\x1bp");
    usleep(1000 * 1000);  // Alt-P served before F9 is pressed
    p.type(F9);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (count_lines("printer.out", "System reset.") == 0 && std::chrono::steady_clock::now() < end)
        usleep(100 * 1000);
    p.type(F10);
    EXPECT_EQ(p.finish(10), 0);

    EXPECT_EQ(count_lines("house.log", "New alarm log file started."), 0);
    EXPECT_EQ(count_lines("house.log", "System reset."), 2);  // start-up and F9
    EXPECT_EQ(count_lines("printer.out", "System reset."), 1);
}

// Every signal that ends it ends it as that signal would (the parent sees
// 128 + the signal), a termination or a hang-up once the files and lines
// are closed; each hands the terminal back first. F10 alone ends it with
// status 0.
class HousectlEndedBy : public Housectl, public ::testing::WithParamInterface<int> {};

TEST_P(HousectlEndedBy, ASignalThatHandsTheTerminalBackFirst) {
    const int sig = GetParam();
    spawn::OnTerminal p({housectl}, Simulated, staged.as_user());
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    p.signal(sig);
    EXPECT_EQ(p.finish(10), 128 + sig);
    EXPECT_TRUE(p.terminal_restored());
    EXPECT_NE(p.output().rfind(Leave_alternate_screen), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(EverySignalThatEndsIt, HousectlEndedBy,
                         ::testing::Values(SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGXCPU, SIGRTMIN + 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param >= SIGRTMIN ? "SIGRTMIN_" + std::to_string(info.param - SIGRTMIN)
                                                           : std::string("SIG") + sigabbrev_np(info.param);
                         });

TEST_F(Housectl, RefusesToStartWithOneLineAndTheTerminalUntouched) {
    struct Refusal {
        const char* hardware;
        bool on_terminal;
        const char* reason;
        std::string setting;
    };
    // Without a service manager a COM1 that is not there is not waited for.
    const Refusal refusals[] = {{"mars", true, "HOUSECTL_HARDWARE", ""},
                                {"sim", false, "terminal", ""},
                                {"sim", true, "cannot open COM1", "HOUSECTL_COM1=" + dir.path() + "/none"}};
    for (const Refusal& r : refusals) {
        spawn::Start how = staged.as_user();
        how.on_terminal = r.on_terminal;
        std::vector<std::string> env = {std::string("HOUSECTL_HARDWARE=") + r.hardware, "NOTIFY_SOCKET"};
        if (!r.setting.empty()) env.push_back(r.setting);
        spawn::OnTerminal p({housectl}, env, how);
        EXPECT_EQ(p.finish(10), 2) << r.hardware;
        std::string err = p.standard_error();
        EXPECT_NE(err.find(r.reason), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        if (r.on_terminal) {
            EXPECT_EQ(p.output(), "");
        }
        EXPECT_TRUE(p.terminal_restored());
    }
}

TEST_F(Housectl, ATerminalThatStopsReadingHoldsNothingUp) {
    spawn::OnTerminal p({housectl}, Simulated, staged.as_user());
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    // Nobody reads the terminal any more, and the window keeps changing
    // size: every change asks for the whole page, until the terminal's
    // buffers are full and it takes nothing more.
    for (int i = 0; i < 60; ++i) {
        p.resize(i % 2 ? 26 : 25, 80);
        usleep(50 * 1000);
    }
    // The controller still takes keys and logs what they do.
    for (int resets = 2; resets <= 4; ++resets) {
        p.type(F9);
        ASSERT_TRUE(wait_for_file("house.log", Reset, 5, resets));
        usleep(1000 * 1000);
    }
    // Read again: the terminal gets what was waiting, and what comes now.
    p.type(F10);
    EXPECT_EQ(p.finish(10), 0);
    EXPECT_NE(p.output().find("Program ended."), std::string::npos);
    EXPECT_TRUE(p.terminal_restored());
}

TEST_F(Housectl, StoppedAndContinuedItTakesTheTerminalBackAndRunsOn) {
    spawn::OnTerminal p({housectl}, Simulated, staged.as_user());
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    p.signal(SIGTSTP);
    ASSERT_TRUE(p.wait_stopped(5));
    // While it is stopped the shell has the terminal as it was.
    EXPECT_TRUE(p.terminal_restored());
    usleep(1500 * 1000);
    // fg: the shell puts its own modes back and continues the program.
    p.restore_terminal_modes();
    size_t before = p.output().size();
    p.signal(SIGCONT);
    // Raw again, drawn anew, taking keys, its clock running on.
    EXPECT_TRUE(p.wait_for(Title, 5, before));
    termios modes = p.terminal_modes();
    EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), 0u);
    p.type(F9);
    EXPECT_TRUE(wait_for_file("house.log", Reset, 5, 2));
    size_t drawn = p.output().size();
    p.read_for(2.5);
    EXPECT_GT(p.output().size(), drawn) << "the clock on the screen stood still";
    p.type(F10);
    EXPECT_EQ(p.finish(10), 0);
    EXPECT_TRUE(p.terminal_restored());
}

// The pager waits for keys (PROBE_WAIT=yes), or ignores SIGTERM and SIGHUP
// as well (PROBE_WAIT=stubborn).
class HousectlLogView : public Housectl, public ::testing::WithParamInterface<const char*> {};

TEST_P(HousectlLogView, TerminationEndsTheListerToo) {
    spawn::OnTerminal p({housectl},
                        {"HOUSECTL_HARDWARE=sim", "PAGER=" + staged[PAGER_PROBE_PATH],
                         "PROBE_REPORT=" + dir.path() + "/probe.txt", std::string("PROBE_WAIT=") + GetParam()},
                        staged.as_user());
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    p.type("\x1b[A");
    ASSERT_TRUE(wait_for_file("probe.txt", "pid ", 10));
    pid_t pager_pid = std::stoi(whole_file("probe.txt").substr(4));

    auto start = std::chrono::steady_clock::now();
    p.signal(SIGTERM);
    EXPECT_EQ(p.finish(5), 128 + SIGTERM);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(took, 2.0);
    // The pager is gone too (a zombie at most, until whoever adopted it
    // collects it).
    std::string stat = whole_file("/proc/" + std::to_string(pager_pid) + "/stat");
    EXPECT_TRUE(stat.empty() || stat.find(") Z ") != std::string::npos) << stat;
    EXPECT_TRUE(p.terminal_restored());
}

INSTANTIATE_TEST_SUITE_P(Pagers, HousectlLogView, ::testing::Values("yes", "stubborn"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "yes" ? "WaitingForKeys" : "IgnoringTermination";
                         });

// The service's home is its working directory: less, searched in and left,
// puts nothing there (no .lesshst).
TEST_F(Housectl, TheLogViewsPagerLeavesNothingInTheWorkingDirectory) {
    if (::access("/usr/bin/less", X_OK) != 0) GTEST_SKIP() << "less not found (apt-get install less)";
    auto names = [this] {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    };
    spawn::OnTerminal p({housectl}, {"HOUSECTL_HARDWARE=sim", "PAGER", "HOME=" + dir.path()}, staged.as_user());
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    std::vector<std::string> before_view = names();
    size_t before = p.output().size();
    p.type("\x1b[A");
    ASSERT_TRUE(p.wait_for(Reset, 10, before));
    p.type("/reset\r");
    usleep(300 * 1000);
    before = p.output().size();
    p.type("q");
    ASSERT_TRUE(p.wait_for(Title, 10, before));
    EXPECT_EQ(names(), before_view);
    p.type(F10);
    EXPECT_EQ(p.finish(10), 0);
}

TEST_F(Housectl, AFileAtItsSizeLimitKeepsItsLinesWholeAndTheControllerRunning) {
    // Whole lines up to just below the limit: the next line does not fit.
    const rlim_t limit = 4096;
    std::string lines;
    while (lines.size() + 40 < limit - 20) lines += "10:00:00  03-03-2025    Earlier line.\r\n";
    lines += std::string(limit - 20 - lines.size() - 2, 'x') + "\r\n";
    std::ofstream("house.log", std::ios::binary) << lines;
    give_to_controller_user("house.log");

    spawn::Start how = staged.as_user();
    how.file_size = limit;
    spawn::OnTerminal p({housectl}, Simulated, how);
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    p.type(F9);
    p.read_for(2);
    EXPECT_TRUE(p.running());
    EXPECT_EQ(whole_file("house.log"), lines);
    p.type(F10);
    EXPECT_EQ(p.finish(10), 0);
}

// What the process's descriptors are open on.
std::vector<std::string> open_paths(pid_t pid) {
    std::vector<std::string> paths;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        paths.push_back(std::filesystem::read_symlink(e.path(), ec).string());
    return paths;
}

// On the simulated house: house.log with a second name elsewhere is not
// written (said once, before the screen), and a serial line goes to a
// device only when its variable names one, never to the machine's own.
TEST_F(Housectl, OnTheSimulatedHouseNoHardLinkIsWrittenAndNoRealSerialLineOpened) {
    std::filesystem::create_directory("elsewhere");
    std::ofstream("elsewhere/outside.log") << "";
    give_to_controller_user("elsewhere/outside.log");
    std::filesystem::create_hard_link("elsewhere/outside.log", "house.log");
    std::ofstream("line2") << "";
    give_to_controller_user("line2");

    std::vector<std::string> env = Simulated;
    env.insert(env.end(), {"HOUSECTL_COM1", "HOUSECTL_COM2=" + dir.path() + "/line2"});
    spawn::OnTerminal p({HOUSECTL_PATH}, env);
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    std::vector<std::string> paths = open_paths(p.pid());
    EXPECT_NE(std::find(paths.begin(), paths.end(), dir.path() + "/line2"), paths.end());
    for (const std::string& path : paths) EXPECT_EQ(path.rfind("/dev/ttyS", 0), std::string::npos) << path;
    p.type(F9);
    p.read_for(1.5);
    p.type(F10);
    EXPECT_EQ(p.finish(10), 0);

    std::string err = p.standard_error();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("house.log: more than one link"), std::string::npos) << err;
    EXPECT_EQ(whole_file("elsewhere/outside.log"), "");
    EXPECT_NE(whole_file("com1.out").find(Reset), std::string::npos);
    std::string line2 = whole_file("line2");
    EXPECT_GE(std::count(line2.begin(), line2.end(), '\n'), 2) << line2;
    EXPECT_NE(line2.find(Reset), std::string::npos) << line2;
}

}  // namespace

// A rehearsal on the terminal: cursor right puts the sensors on the Alt
// keys, Alt-2 opens a downstairs window; F10 pressed while Alt-H's page is
// on view ends the program once an ordinary key has left the page.
TEST_F(Housectl, CursorRightPutsTheSensorsOnTheAltKeys) {
    spawn::OnTerminal p({housectl}, Simulated, staged.as_user());
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    p.type("\x1b[C");
    ASSERT_TRUE(p.wait_for("FAKE INPUT", 5));
    p.type(
        "\x1b"
        "2");
    ASSERT_TRUE(p.wait_for("Downstairs door/window open at", 5));
    p.type("\x1bh");
    ASSERT_TRUE(p.wait_for("Cursor Pad Keys", 5));
    p.type(F10);  // kept until the page is left
    p.type("q");
    EXPECT_EQ(p.finish(10), 0);
    EXPECT_EQ(count_lines("house.log", "System in simulate I/O test mode. "), 1);
    EXPECT_EQ(count_lines("house.log", "Downstairs door/window OPEN."), 1);
    EXPECT_EQ(count_lines("ciodas08.log", "deg F"), 1);
}
