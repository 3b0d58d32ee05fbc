// A terminal that floods housectl with keys (a paste loop, a program gone
// wrong at the other end of a session): the keys beyond the keyboard's
// buffer are read and dropped, counted in the system log, and the alarm,
// the log and signals go on as if the terminal were quiet.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/housectl.h"
#include "support/spawn.h"
#include "support/staging.h"
#include "support/workdir.h"

namespace {

// "a" written to the terminal from a thread of its own until stopped: as
// fast as the terminal takes it (rate 0), or `rate` bytes a second. The
// terminal does not block meanwhile, so that a program that has ended (and
// the test's own hold on its side, which reads nothing) never holds the
// flood's end up.
class Flood {
public:
    Flood(int terminal, long rate) : terminal_(terminal), flags_(fcntl(terminal, F_GETFL)) {
        fcntl(terminal, F_SETFL, flags_ | O_NONBLOCK);
        thread_ = std::thread([this, rate] {
            const std::string piece(rate ? static_cast<size_t>(rate / 100) : 65536, 'a');
            auto next = std::chrono::steady_clock::now();
            while (!stop_) {
                if (::write(terminal_, piece.data(), piece.size()) < 0 && errno != EAGAIN) return;
                if (rate) std::this_thread::sleep_until(next += std::chrono::milliseconds(10));
                else {
                    pollfd p{terminal_, POLLOUT, 0};
                    ::poll(&p, 1, 50);
                }
            }
        });
    }
    ~Flood() {
        stop_ = true;
        thread_.join();
        fcntl(terminal_, F_SETFL, flags_);
    }

private:
    int terminal_, flags_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The datagrams of the test's own system log.
class LogSocket {
public:
    explicit LogSocket(const std::string& path) : path_(path) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        path.copy(a.sun_path, sizeof a.sun_path - 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << path;
        ::chmod(path.c_str(), 0777);
    }
    ~LogSocket() {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    // The first message that matches `pattern`, within `seconds`.
    std::string wait_for(const std::regex& pattern, double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            char buf[4096];
            for (ssize_t n; (n = ::recv(fd_, buf, sizeof buf, 0)) > 0;) got_.emplace_back(buf, static_cast<size_t>(n));
            for (const std::string& m : got_)
                if (std::regex_search(m, pattern)) return m;
            if (std::chrono::steady_clock::now() > end) return "";
            usleep(50 * 1000);
        }
    }

private:
    std::string path_;
    int fd_ = -1;
    std::vector<std::string> got_;
};

// Seconds after midnight of the first HOUSE.LOG line ending in `text`; -1
// when there is none.
int logged_at(const std::string& text) {
    std::istringstream log(whole_file("house.log"));
    for (std::string line; std::getline(log, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0)
            return std::stoi(line.substr(0, 2)) * 3600 + std::stoi(line.substr(3, 2)) * 60 +
                   std::stoi(line.substr(6, 2));
    }
    return -1;
}

class KeyboardFlood : public ::testing::TestWithParam<long> {
protected:
    void SetUp() override { give_to_controller_user(dir.path()); }
    WorkDir dir;
    Staged staged{HOUSECTL_PATH, Test_settings};
};

// In simulate I/O the downstairs doors open (Alt-2), and the terminal
// floods: the opening is logged in its cycle and the bell comes five
// seconds later as in a quiet house; once the flood stops, the keys it
// dropped are counted; flooding again, SIGTERM still ends it.
TEST_P(KeyboardFlood, TheAlarmKeepsItsTimesTheDroppedKeysAreCountedAndSignalsAreHonoured) {
    LogSocket log(dir.path() + "/log");
    std::vector<std::string> env = Simulated;
    env.push_back("HOUSECTL_SYSLOG_SOCKET=" + dir.path() + "/log");
    spawn::OnTerminal p({staged[HOUSECTL_PATH]}, env, staged.as_user());
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    p.type(
        "\x1b[C\x1b"
        "2");
    {
        Flood flood(p.terminal_fd(), GetParam());
        ASSERT_TRUE(wait_for_file("house.log", "Bell activated.", 15));
        EXPECT_NE(log.wait_for(std::regex("^<28>.*\\]: keyboard: flooded$"), 5), "");
    }
    // The bell comes 5 s after the last quiet cycle, the one before the
    // opening is logged: in a quiet house the two stamps are 4 or 5 s apart.
    // An opening logged after the bell, or a bell late, shows as a gap out
    // of those bounds. The opening's line is written after its snapshot
    // has been forced to the disk, which a machine busy with other writes
    // can hold up for a second or two: so the gap may shrink to 1 s.
    int opened = logged_at("Downstairs door/window OPEN."), bell = logged_at("Bell activated.");
    ASSERT_GE(opened, 0);
    EXPECT_GE(bell - opened, 1);
    EXPECT_LE(bell - opened, 6);
    std::string ended = log.wait_for(std::regex("\\]: keyboard: ok again, [0-9]+ keys dropped \\(flooded since "), 10);
    EXPECT_NE(ended, "");
    {
        Flood flood(p.terminal_fd(), GetParam());
        usleep(500 * 1000);
        p.signal(SIGTERM);
        EXPECT_EQ(p.finish(5), 128 + SIGTERM);
    }
    EXPECT_NE(log.wait_for(std::regex("\\]: ended by SIGTERM from process "), 1), "");
}

INSTANTIATE_TEST_SUITE_P(Rates, KeyboardFlood, ::testing::Values(0L, 1000000L),
                         [](const ::testing::TestParamInfo<long>& info) {
                             return std::string(info.param ? "OneMegabyteASecond" : "FullSpeed");
                         });

}  // namespace
