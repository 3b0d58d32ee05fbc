// The housectl program on the simulated house, in a pseudo-terminal: how it
// starts, refuses to start, takes keys typed ahead, and leaves the terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/workdir.h"

namespace {

std::string housectl_path() { return HOUSECTL_PATH; }

// housectl with a pseudo-terminal as its terminal (or whatever the test
// gives it) and its standard error in a pipe.
class Program {
public:
    // `hardware` null: HOUSECTL_HARDWARE unset. `typed_ahead` is typed on
    // the terminal before the program starts.
    explicit Program(const char* hardware, bool on_terminal = true, const std::string& typed_ahead = "") {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master_);
        unlockpt(master_);
        std::string slave_path = ptsname(master_);
        slave_ = ::open(slave_path.c_str(), O_RDWR | O_NOCTTY);
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        ioctl(master_, TIOCSWINSZ, &ws);
        tcgetattr(slave_, &before_);
        if (!typed_ahead.empty()) type(typed_ahead);
        int err[2];
        EXPECT_EQ(pipe(err), 0);

        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            int tty = ::open(slave_path.c_str(), O_RDWR);
            int in = on_terminal ? tty : ::open("/dev/null", O_RDONLY);
            dup2(in, 0);
            dup2(on_terminal ? tty : err[1], 1);
            dup2(err[1], 2);
            if (hardware) setenv("HOUSECTL_HARDWARE", hardware, 1);
            else unsetenv("HOUSECTL_HARDWARE");
            setenv("TERM", "xterm", 1);
            std::string exe = housectl_path();
            execl(exe.c_str(), "housectl", static_cast<char*>(nullptr));
            _exit(126);
        }
        ::close(err[1]);
        err_ = err[0];
    }

    ~Program() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        ::close(master_);
        ::close(slave_);
        ::close(err_);
    }

    // Read the terminal until `text` has appeared; false after `seconds`.
    bool wait_for(const std::string& text, double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (screen_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            read_some(100);
        }
        return true;
    }

    void type(const std::string& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void signal(int sig) { kill(pid_, sig); }

    // Exit status once the program has ended, -1 if it has not within
    // `seconds` (it is then killed).
    int finish(double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            int ws = 0;
            pid_t done = waitpid(pid_, &ws, WNOHANG);
            if (done == pid_) {
                ended_ = true;
                while (read_some(50)) {
                }
                return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
            }
            if (std::chrono::steady_clock::now() > end) return -1;
            read_some(50);
        }
    }

    bool running() {
        int ws = 0;
        return waitpid(pid_, &ws, WNOHANG) == 0;
    }

    const std::string& terminal_output() const { return screen_; }

    std::string standard_error() {
        std::string text;
        char buf[512];
        ssize_t n;
        while ((n = ::read(err_, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
        return text;
    }

    // The terminal's settings are what they were before the program ran.
    bool terminal_restored() const {
        termios now{};
        tcgetattr(slave_, &now);
        return now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag &&
               now.c_cflag == before_.c_cflag && now.c_lflag == before_.c_lflag &&
               std::memcmp(now.c_cc, before_.c_cc, sizeof now.c_cc) == 0;
    }

private:
    bool read_some(int ms) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return false;
        char buf[4096];
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        screen_.append(buf, static_cast<size_t>(n));
        return true;
    }

    int master_ = -1, slave_ = -1, err_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    termios before_{};
    std::string screen_;
};

const char Leave_alternate_screen[] = "\x1b[?1049l";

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

class Housectl : public ::testing::Test {
protected:
    void SetUp() override {
    }
    WorkDir dir;
};

TEST_F(Housectl, F10EndsTheProgramAndHandsTheTerminalBack) {
    Program p("sim");
    ASSERT_TRUE(p.wait_for("HOME CONTROL AND ALARM SYSTEM", 20)) << p.standard_error();
    // Ctrl-C is a key, not a signal.
    p.type("\x03");
    ASSERT_TRUE(p.wait_for("Alt-H,J,K for help", 5));
    usleep(300 * 1000);
    EXPECT_TRUE(p.running());

    p.type("\x1b[21~");
    EXPECT_EQ(p.finish(10), 0);
    const std::string& out = p.terminal_output();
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
    Program p("sim", true, "\x1bp\x1b" "0");
    ASSERT_TRUE(p.wait_for("HOME CONTROL AND ALARM SYSTEM", 20)) << p.standard_error();
    usleep(1000 * 1000);  // the first cycles and their key flushes
    p.type("\x1bp");
    usleep(1000 * 1000);  // Alt-P served before F9 is pressed
    p.type("\x1b[20~");
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (count_lines("printer.out", "System reset.") == 0 && std::chrono::steady_clock::now() < end)
        usleep(100 * 1000);
    p.type("\x1b[21~");
    EXPECT_EQ(p.finish(10), 0);

    EXPECT_EQ(count_lines("house.log", "New alarm log file started."), 0);
    EXPECT_EQ(count_lines("house.log", "System reset."), 2);  // start-up and F9
    EXPECT_EQ(count_lines("printer.out", "System reset."), 1);
}

TEST_F(Housectl, TerminationSignalEndsItCleanly) {
    for (int sig : {SIGTERM, SIGHUP}) {
        Program p("sim");
        ASSERT_TRUE(p.wait_for("HOME CONTROL AND ALARM SYSTEM", 20)) << p.standard_error();
        p.signal(sig);
        EXPECT_EQ(p.finish(10), 0) << "signal " << sig;
        EXPECT_TRUE(p.terminal_restored()) << "signal " << sig;
        EXPECT_NE(p.terminal_output().rfind(Leave_alternate_screen), std::string::npos);
    }
}

TEST_F(Housectl, RefusesToStartWithOneLineAndTheTerminalUntouched) {
    struct Refusal {
        const char* hardware;
        bool on_terminal;
        const char* reason;
    };
    for (const Refusal& r : {Refusal{"mars", true, "HOUSECTL_HARDWARE"}, Refusal{"sim", false, "terminal"}}) {
        Program p(r.hardware, r.on_terminal);
        EXPECT_EQ(p.finish(10), 2) << r.hardware;
        std::string err = p.standard_error();
        EXPECT_NE(err.find(r.reason), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        if (r.on_terminal) {
            EXPECT_EQ(p.terminal_output(), "");
        }
        EXPECT_TRUE(p.terminal_restored());
    }
}

}  // namespace

// A rehearsal on the terminal: cursor right puts the sensors on the Alt
// keys, Alt-2 opens a downstairs window; F10 pressed while Alt-H's page is
// on view ends the program once an ordinary key has left the page.
TEST_F(Housectl, CursorRightPutsTheSensorsOnTheAltKeys) {
    Program p("sim");
    ASSERT_TRUE(p.wait_for("HOME CONTROL AND ALARM SYSTEM", 20)) << p.standard_error();
    p.type("\x1b[C");
    ASSERT_TRUE(p.wait_for("FAKE INPUT", 5));
    p.type("\x1b" "2");
    ASSERT_TRUE(p.wait_for("Downstairs door/window open at", 5));
    p.type("\x1bh");
    ASSERT_TRUE(p.wait_for("Cursor Pad Keys", 5));
    p.type("\x1b[21~");  // kept until the page is left
    p.type("q");
    EXPECT_EQ(p.finish(10), 0);
    EXPECT_EQ(count_lines("house.log", "System in simulate I/O test mode. "), 1);
    EXPECT_EQ(count_lines("house.log", "Downstairs door/window OPEN."), 1);
    EXPECT_EQ(count_lines("ciodas08.log", "deg F"), 1);
}
