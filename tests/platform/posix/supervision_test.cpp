// housectl under a service manager and a system logger, both played by
// datagram sockets of the test's own: NOTIFY_SOCKET for sd_notify, and
// HOUSECTL_SYSLOG_SOCKET in place of /dev/log.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/system_log.h"
#include "support/housectl.h"
#include "support/spawn.h"
#include "support/staging.h"
#include "support/workdir.h"

namespace {

// A bound datagram socket whose messages are kept in order of arrival.
class Listener {
public:
    explicit Listener(const std::string& path) : path_(path) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        path.copy(a.sun_path, sizeof a.sun_path - 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << path;
        ::chmod(path.c_str(), 0777);  // a controller that is not root sends to it too
    }
    ~Listener() {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    const std::vector<std::string>& messages() {
        char buf[4096];
        for (ssize_t n; (n = ::recv(fd_, buf, sizeof buf, 0)) > 0;) got_.emplace_back(buf, static_cast<size_t>(n));
        return got_;
    }
    size_t count(const std::string& message) {
        const auto& m = messages();
        return static_cast<size_t>(std::count(m.begin(), m.end(), message));
    }
    // Messages that end with `text`.
    std::vector<std::string> ending(const std::string& text) {
        std::vector<std::string> out;
        for (const std::string& m : messages())
            if (m.size() >= text.size() && m.compare(m.size() - text.size(), text.size(), text) == 0) out.push_back(m);
        return out;
    }

private:
    std::string path_;
    int fd_ = -1;
    std::vector<std::string> got_;
};

// A controller that cannot write its working directory: root's test runs it
// as its user in root's directory, which that user may still enter (to reach
// the test's socket).
spawn::Start unwritable_directory(const Staged& staged) {
    spawn::Start how = staged.as_user();
    ::chmod(".", geteuid() == 0 ? 0755 : 0555);
    return how;
}

}  // namespace

TEST(Supervision, ReadyWatchdogAndStatusReachTheServiceManager) {
    WorkDir dir;
    give_to_controller_user(dir.path());
    Listener manager(dir.path() + "/notify");
    // 4 s: a sign of life once a second at most.
    std::vector<std::string> env = Simulated;
    env.push_back("NOTIFY_SOCKET=" + dir.path() + "/notify");
    env.push_back("WATCHDOG_USEC=4000000");
    Staged staged{HOUSECTL_PATH};
    spawn::OnTerminal p({staged[HOUSECTL_PATH]}, env, staged.as_user());
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    p.read_for(6);
    std::vector<std::string> got = manager.messages();
    // Once, and before the first state (start-up's own waits feed the
    // watchdog already).
    EXPECT_EQ(manager.count("READY=1"), 1u);
    auto ready = std::find(got.begin(), got.end(), "READY=1");
    auto first_status =
        std::find_if(got.begin(), got.end(), [](const std::string& m) { return m.rfind("STATUS=", 0) == 0; });
    EXPECT_LT(ready, first_status);
    size_t fed = manager.count("WATCHDOG=1");
    // About one a second over six (and start-up); never one per wait.
    EXPECT_GE(fed, 4u);
    EXPECT_LE(fed, 9u);
    std::vector<std::string> status;
    for (const std::string& m : got)
        if (m.rfind("STATUS=", 0) == 0) status.push_back(m);
    ASSERT_FALSE(status.empty());
    // The simulated house is healthy, with a speaker of its own where the
    // machine has none, and no X-10 interface ever seen here. The same line
    // is never sent twice in a row.
    EXPECT_EQ(status.back(), "STATUS=armed, alarm level 0, 0 faults");
    EXPECT_EQ(std::adjacent_find(status.begin(), status.end()), status.end());
    p.type(F10);
    EXPECT_EQ(p.finish(10), 0);
}

TEST(Supervision, FaultsAndResetsReachTheSystemLogOnceWithTheirSeverity) {
    WorkDir dir;
    Listener logger(dir.path() + "/log");
    std::vector<std::string> env = Simulated;
    env.push_back("HOUSECTL_SYSLOG_SOCKET=" + dir.path() + "/log");
    env.push_back("HOUSECTL_COM2=/nonexistent/com2");
    Staged staged{HOUSECTL_PATH, Test_settings};
    spawn::OnTerminal p({staged[HOUSECTL_PATH]}, env, unwritable_directory(staged));
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    p.read_for(3);
    p.type(F9);  // a second reset: its HOUSE.LOG line is lost as well
    p.read_for(3);
    p.type(F10);
    EXPECT_EQ(p.finish(10), 0);
    ::chmod(".", 0755);

    // daemon facility (3): 3*8 + the level.
    const std::string pid = "housectl[" + std::to_string(p.pid()) + "]: ";
    struct Expected {
        const char* text;
        int priority;
        size_t times;
    };
    const Expected expected[] = {
        {"working directory: not writable", 27, 1},
        {"house.log: not writable", 27, 1},
        {"COM2: missing", 28, 1},
        {"System reset.", 29, 2},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.text);
        std::vector<std::string> lines = logger.ending(pid + e.text);
        EXPECT_EQ(lines.size(), e.times);
        for (const std::string& l : lines) EXPECT_EQ(l.rfind("<" + std::to_string(e.priority) + ">", 0), 0u) << l;
    }
    // Nothing of it on the terminal's standard error but the start-up
    // warning.
    EXPECT_EQ(p.standard_error().find("COM2"), std::string::npos) << p.standard_error();
}

namespace {

const char Cursor_right[] = "\x1b[C";  // simulate I/O
const char Alt_2[] =
    "\x1b"
    "2";  // the downstairs doors and windows open

// A test's own system logger and a housectl that sends to it.
class Logged : public ::testing::Test {
protected:
    void SetUp() override {
        give_to_controller_user(dir.path());
        env.push_back("HOUSECTL_SYSLOG_SOCKET=" + dir.path() + "/log");
    }
    // The messages of process `pid` that end with `text`.
    std::vector<std::string> lines_of(Listener& logger, pid_t pid, const std::string& text) {
        return logger.ending("housectl[" + std::to_string(pid) + "]: " + text);
    }
    WorkDir dir;
    std::vector<std::string> env = Simulated;
    Staged staged{HOUSECTL_PATH, Test_settings};
};

}  // namespace

// Every end but F10 leaves one line naming its cause, at alert while an
// alarm is on (here a rehearsed one, with the bell on), at notice otherwise.
struct End {
    const char* name;
    bool alarm;
    int sig;           // 0: the terminal hangs up; -1: F10
    const char* line;  // empty: none; "%s": the signal's name and its sender, this test
    int priority;      // daemon facility: 24 + the level
};

void PrintTo(const End& e, std::ostream* os) { *os << e.name; }

class LoggedEnd : public Logged, public ::testing::WithParamInterface<End> {};

TEST_P(LoggedEnd, LeavesItsCauseInTheSystemLogOnce) {
    const End& e = GetParam();
    Listener logger(dir.path() + "/log");
    spawn::OnTerminal p({staged[HOUSECTL_PATH]}, env, staged.as_user());
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    if (e.alarm) {
        p.type(std::string(Cursor_right) + Alt_2);
        ASSERT_TRUE(wait_for_file("house.log", "Bell activated.", 15));
    }
    if (e.sig > 0) p.signal(e.sig);
    else if (e.sig == 0) p.hang_up();
    else p.type(F10);
    EXPECT_EQ(p.finish(10), e.sig < 0 ? 0 : 128 + (e.sig ? e.sig : SIGHUP));
    std::vector<std::string> ended;
    for (const std::string& m : logger.messages())
        if (m.find("]: ended by ") != std::string::npos) ended.push_back(m);
    if (!*e.line) {
        EXPECT_TRUE(ended.empty()) << ended.front();
        return;
    }
    std::string line = e.line;
    if (line == "%s")
        line = std::string("ended by SIG") + sigabbrev_np(e.sig) + " from process " + std::to_string(getpid());
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].rfind("<" + std::to_string(e.priority) + ">", 0), 0u) << ended[0];
    EXPECT_NE(ended[0].find("housectl[" + std::to_string(p.pid()) + "]: " + line), std::string::npos) << ended[0];
}

INSTANTIATE_TEST_SUITE_P(
    Ends, LoggedEnd,
    ::testing::Values(End{"SIGTERM", false, SIGTERM, "%s", 29}, End{"SIGHUP", false, SIGHUP, "%s", 29},
                      End{"HangUpWithTheBellOn", true, 0, "ended by a hang-up of the terminal", 25},
                      End{"SIGUSR1DuringAnAlarm", true, SIGUSR1, "%s", 25}, End{"F10", false, -1, "", 0}),
    [](const ::testing::TestParamInfo<End>& info) { return std::string(info.param.name); });

// Lines sent while the logger is not there are counted, and the count is
// the first line it gets once it is back.
TEST_F(Logged, LinesTheLoggerMissedAreCountedAndToldWhenItIsBack) {
    spawn::OnTerminal p({staged[HOUSECTL_PATH]}, env, staged.as_user());
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    ASSERT_TRUE(wait_for_file("house.log", "System reset.", 5));  // start-up's, in the system log too
    Listener logger(dir.path() + "/log");
    p.type(F9);
    ASSERT_TRUE(wait_for_file("house.log", "System reset.", 5, 2));
    p.type(F10);
    EXPECT_EQ(p.finish(10), 0);
    std::vector<std::string> got = logger.messages();
    ASSERT_GE(got.size(), 2u);
    std::smatch lost;
    EXPECT_TRUE(std::regex_search(got[0], lost, std::regex("^<28>.*\\]: system log: ([0-9]+) lines? lost$"))) << got[0];
    EXPECT_EQ(got[1].substr(got[1].size() - 13), "System reset.") << got[1];
}

// A housectl without the test build's file beside it, as an installed one
// is, sends its lines to the machine's own logger whatever the
// environment says.
TEST_F(Logged, AProgramWithoutTheTestBuildsFileIgnoresTheSettingsForTests) {
    const std::string copy = dir.path() + "/housectl";
    std::filesystem::copy_file(HOUSECTL_PATH, copy);
    ASSERT_EQ(::chmod(copy.c_str(), 0755), 0);
    Listener logger(dir.path() + "/log");
    spawn::OnTerminal p({copy}, env, staged.as_user());
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    ASSERT_TRUE(wait_for_file("house.log", "System reset.", 5));
    p.type(F10);
    EXPECT_EQ(p.finish(10), 0);
    EXPECT_TRUE(logger.messages().empty()) << logger.messages().front();
}

// Under a service manager a COM1 that is not there yet is waited for,
// before the terminal is taken: the start says what it waits for at every
// try (and is given more time), the journal hears of it once, and the
// controller starts as soon as the device is there. Told to end meanwhile,
// it ends at once.
TEST(Supervision, AStartWaitsForACom1ThatComesLate) {
    WorkDir dir;
    give_to_controller_user(dir.path());
    Listener manager(dir.path() + "/notify");
    std::vector<std::string> env = Simulated;
    env.push_back("NOTIFY_SOCKET=" + dir.path() + "/notify");
    env.push_back("HOUSECTL_COM1=" + dir.path() + "/com1");
    Staged staged{HOUSECTL_PATH};
    auto waited = [&](size_t tries) {
        for (int i = 0; i < 100 && manager.count("EXTEND_TIMEOUT_USEC=10000000") < tries; ++i) usleep(50 * 1000);
        return manager.count("EXTEND_TIMEOUT_USEC=10000000") >= tries;
    };
    {
        spawn::OnTerminal p({staged[HOUSECTL_PATH]}, env, staged.as_user());
        ASSERT_TRUE(waited(3)) << p.standard_error();
        EXPECT_EQ(manager.count("READY=1"), 0u);
        EXPECT_EQ(p.output(), "");
        std::vector<std::string> status;
        for (const std::string& m : manager.messages())
            if (m.rfind("STATUS=", 0) == 0) status.push_back(m);
        ASSERT_EQ(status.size(), 1u);
        EXPECT_EQ(status[0].rfind("STATUS=waiting for COM1: cannot open COM1 (" + dir.path() + "/com1)", 0), 0u)
            << status[0];

        std::ofstream(dir.path() + "/com1");
        give_to_controller_user(dir.path() + "/com1");
        ASSERT_TRUE(p.wait_for(Title, 10)) << p.standard_error();
        EXPECT_EQ(manager.count("READY=1"), 1u);
        p.type(F10);
        EXPECT_EQ(p.finish(10), 0);
        std::string err = p.standard_error();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
        EXPECT_EQ(err.rfind("housectl: waiting for COM1: cannot open COM1", 0), 0u) << err;
        EXPECT_NE(err.find("\nhousectl: COM1 opened after "), std::string::npos) << err;
        EXPECT_FALSE(whole_file(dir.path() + "/com1").empty());
    }
    ::unlink((dir.path() + "/com1").c_str());
    spawn::OnTerminal p({staged[HOUSECTL_PATH]}, env, staged.as_user());
    ASSERT_TRUE(waited(manager.count("EXTEND_TIMEOUT_USEC=10000000") + 1)) << p.standard_error();
    p.signal(SIGTERM);
    EXPECT_EQ(p.finish(2), 0);
    EXPECT_TRUE(p.terminal_restored());
}

// Under the service the journal takes the lines in its own form, with
// their fields: a stage's message id and the sensor that started the alarm.
TEST_F(Logged, TheJournalKeepsTheStageLinesMessageIdAndSensor) {
    env.back() = "HOUSECTL_JOURNAL_SOCKET=" + dir.path() + "/journal";
    Listener journal(dir.path() + "/journal");
    spawn::OnTerminal p({staged[HOUSECTL_PATH]}, env, staged.as_user());
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    p.type(std::string(Cursor_right) + Alt_2);
    ASSERT_TRUE(wait_for_file("house.log", "Bell activated.", 15));
    p.type(F10);
    EXPECT_EQ(p.finish(10), 0);
    // A rehearsal's stage, at notice (5), of the daemon facility (3).
    EXPECT_EQ(journal.count(std::string("PRIORITY=5\nSYSLOG_FACILITY=3\nSYSLOG_IDENTIFIER=housectl\nMESSAGE_ID=") +
                            Alarm_stage_message_id +
                            "\nHOUSECTL_SENSOR=downstairs_doors_windows\n"
                            "MESSAGE=Bell activated. (started by downstairs_doors_windows)\n"),
              1u);
    EXPECT_EQ(journal.count("PRIORITY=5\nSYSLOG_FACILITY=3\nSYSLOG_IDENTIFIER=housectl\nMESSAGE=System reset.\n"), 1u);
}
