#pragma once
// A program run in a pseudo-terminal of the test's own, in the working
// directory: what it sends to the terminal, what it says on standard
// error, how it ends.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

struct TerminalLaunch {
    std::string path;
    std::vector<std::string> env;  // NAME=value; HOUSECTL_HARDWARE is unset unless given
    bool on_terminal = true;       // false: standard input and output are not the terminal
    int rows = 25, cols = 80;
    bool as_nobody = false;        // started as root, run as the unprivileged user nobody
};

class TerminalProgram {
public:
    explicit TerminalProgram(const TerminalLaunch& how) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master_);
        unlockpt(master_);
        std::string slave_path = ptsname(master_);
        slave_ = ::open(slave_path.c_str(), O_RDWR | O_NOCTTY);
        resize(how.rows, how.cols);
        tcgetattr(slave_, &before_);
        int err[2];
        EXPECT_EQ(pipe(err), 0);

        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            int tty = ::open(slave_path.c_str(), O_RDWR);
            dup2(how.on_terminal ? tty : ::open("/dev/null", O_RDONLY), 0);
            dup2(how.on_terminal ? tty : err[1], 1);
            dup2(err[1], 2);
            unsetenv("HOUSECTL_HARDWARE");
            setenv("TERM", "xterm", 1);
            for (const std::string& e : how.env) putenv(const_cast<char*>(e.c_str()));
            if (how.as_nobody && geteuid() == 0) {
                if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
            }
            execl(how.path.c_str(), how.path.c_str(), static_cast<char*>(nullptr));
            _exit(126);
        }
        ::close(err[1]);
        err_ = err[0];
    }

    ~TerminalProgram() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        ::close(master_);
        ::close(slave_);
        ::close(err_);
    }

    // The window's size; the program is told of the change.
    void resize(int rows, int cols) {
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        ioctl(master_, TIOCSWINSZ, &ws);
        if (pid_ > 0) kill(pid_, SIGWINCH);
    }

    // Read the terminal until `text` has appeared after what was read up to
    // `from`; false after `seconds`.
    bool wait_for(const std::string& text, double seconds, size_t from = 0) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (output_.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            read_some(100);
        }
        return true;
    }

    void signal(int sig) { kill(pid_, sig); }

    void type(const std::string& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Exit status once the program has ended, -1 if it has not within
    // `seconds`.
    int finish(double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            int ws = 0;
            if (waitpid(pid_, &ws, WNOHANG) == pid_) {
                ended_ = true;
                while (read_some(50)) {
                }
                return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
            }
            if (std::chrono::steady_clock::now() > end) return -1;
            read_some(50);
        }
    }

    // Everything sent to the terminal so far.
    const std::string& output() const { return output_; }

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
        output_.append(buf, static_cast<size_t>(n));
        return true;
    }

    int master_ = -1, slave_ = -1, err_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    termios before_{};
    std::string output_;
};

// What the terminal's pen is at byte `at` of `output`: the background's
// SGR number (40..47, 49 for the default) and whether text blinks, from the
// SGR sequences before it.
struct Pen {
    int background = 49;
    bool blink = false;
};

inline Pen pen_at(const std::string& output, size_t at) {
    Pen pen;
    for (size_t i = output.find("\x1b[", 0); i < at && i != std::string::npos; i = output.find("\x1b[", i + 2)) {
        size_t j = i + 2;
        std::vector<int> params{0};
        while (j < output.size() && (std::isdigit(static_cast<unsigned char>(output[j])) || output[j] == ';')) {
            if (output[j] == ';') params.push_back(0);
            else params.back() = params.back() * 10 + (output[j] - '0');
            ++j;
        }
        if (j >= output.size() || output[j] != 'm') continue;
        for (int p : params) {
            if (p == 0) pen = Pen{};
            else if (p == 5) pen.blink = true;
            else if (p == 25) pen.blink = false;
            else if ((p >= 40 && p <= 47) || p == 49) pen.background = p;
        }
    }
    return pen;
}
