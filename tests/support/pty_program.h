#pragma once
// housectl run as a program with a pseudo-terminal as its terminal (or
// whatever the test gives it) and its standard error in a pipe: what the
// tests of the real binary drive.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

struct ProgramSetup {
    // More variables for the program's environment.
    std::vector<std::pair<std::string, std::string>> env;
    // A limit on the size of every file the program writes (0: none); the
    // signal that goes with it is ignored, so writes past it fail instead.
    rlim_t file_size_limit = 0;
    // Started with the hangup signal ignored, as nohup does.
    bool ignore_hangup = false;
};

inline std::string housectl_path() { return HOUSECTL_PATH; }

class Program {
public:
    // `hardware` null: HOUSECTL_HARDWARE unset. `typed_ahead` is typed on
    // the terminal before the program starts.
    explicit Program(const char* hardware, bool on_terminal = true, const std::string& typed_ahead = "",
                     const ProgramSetup& setup = {}) {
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
            // The program holds only its own end of the terminal.
            ::close(master_);
            ::close(slave_);
            ::close(err[0]);
            setsid();
            int tty = ::open(slave_path.c_str(), O_RDWR);
            int in = on_terminal ? tty : ::open("/dev/null", O_RDONLY);
            dup2(in, 0);
            dup2(on_terminal ? tty : err[1], 1);
            dup2(err[1], 2);
            if (hardware) setenv("HOUSECTL_HARDWARE", hardware, 1);
            else unsetenv("HOUSECTL_HARDWARE");
            setenv("TERM", "xterm", 1);
            for (const auto& [name, value] : setup.env) setenv(name.c_str(), value.c_str(), 1);
            if (setup.ignore_hangup) ::signal(SIGHUP, SIG_IGN);
            if (setup.file_size_limit) {
                ::signal(SIGXFSZ, SIG_IGN);
                rlimit limit{setup.file_size_limit, setup.file_size_limit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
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
        if (master_ >= 0) ::close(master_);
        ::close(slave_);
        ::close(err_);
    }

    // The terminal hangs up: its master side is closed, as when the
    // terminal emulator or the remote session goes away.
    void hang_up() {
        ::close(master_);
        master_ = -1;
    }
    pid_t pid() const { return pid_; }

    // Read the terminal until `text` has appeared (after the first `from`
    // bytes the program wrote to it); false after `seconds`.
    bool wait_for(const std::string& text, double seconds, size_t from = 0) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (screen_.find(text, from) == std::string::npos) {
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
        if (master_ < 0) {
            usleep(ms * 1000);
            return false;
        }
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

