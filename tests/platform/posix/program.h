#pragma once
// housectl as a program, in a pseudo-terminal of the test's own: how it
// starts, what it shows, how it ends.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

#include <string>
#include <vector>

#include "support/workdir.h"

// The user housectl becomes when it is started as root and HOUSECTL_USER
// is not set; a test run as root runs housectl as this user too, unless it
// is about starting as root.
inline const passwd* unprivileged_user() { return controller_user(); }

// A port the test can hand to housectl as root, where the kernel lets it:
// the POST diagnostic port, which reading never disturbs.
constexpr int Harmless_port = 0x80;

struct Launch {
    const char* hardware = "sim";  // null: HOUSECTL_HARDWARE unset
    bool on_terminal = true;
    // A test run as root starts housectl as unprivileged_user() unless this
    // is set.
    bool keep_root = false;
    // Given access to Harmless_port before it starts (root only).
    bool with_port = false;
    std::vector<std::string> env;  // NAME=value, added
    rlim_t file_limit = RLIM_INFINITY;
    std::string typed_ahead;  // typed on the terminal before the program starts
};

class Program {
public:
    explicit Program(const Launch& how = Launch{}) {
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
        if (!how.typed_ahead.empty()) type(how.typed_ahead);
        int err[2];
        EXPECT_EQ(pipe(err), 0);
        const passwd* user = unprivileged_user();
        uid_t uid = user ? user->pw_uid : 65534;
        gid_t gid = user ? user->pw_gid : 65534;
        std::string exe = HOUSECTL_PATH;

        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            int tty = ::open(slave_path.c_str(), O_RDWR);
            int in = how.on_terminal ? tty : ::open("/dev/null", O_RDONLY);
            dup2(in, 0);
            dup2(how.on_terminal ? tty : err[1], 1);
            dup2(err[1], 2);
            if (how.hardware) setenv("HOUSECTL_HARDWARE", how.hardware, 1);
            else unsetenv("HOUSECTL_HARDWARE");
            setenv("TERM", "xterm", 1);
            for (const std::string& e : how.env) putenv(const_cast<char*>(e.c_str()));
            if (how.file_limit != RLIM_INFINITY) {
                rlimit r{how.file_limit, how.file_limit};
                setrlimit(RLIMIT_FSIZE, &r);
            }
#if defined(__x86_64__) || defined(__i386__)
            if (how.with_port) ioperm(Harmless_port, 1, 1);
#endif
            if (geteuid() == 0 && !how.keep_root) {
                if (setgroups(1, &gid) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(125);
            }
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

    // Read the terminal until `text` has appeared (after the first `from`
    // bytes of what it showed); false after `seconds`.
    bool wait_for(const std::string& text, double seconds, size_t from = 0) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (screen_.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            read_some(100);
        }
        return true;
    }
    // Read whatever the terminal shows for `seconds`.
    void read_for(double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) read_some(50);
    }

    void type(const std::string& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void signal(int sig) { kill(pid_, sig); }
    pid_t pid() const { return pid_; }
    // The window changes size; the program is told with SIGWINCH.
    void resize(int rows, int cols) {
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        ioctl(master_, TIOCSWINSZ, &ws);
    }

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

    // True once the program has stopped (SIGSTOP, SIGTSTP), within `seconds`.
    bool wait_stopped(double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            int ws = 0;
            if (waitpid(pid_, &ws, WNOHANG | WUNTRACED) == pid_ && WIFSTOPPED(ws)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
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

    termios terminal_modes() const {
        termios now{};
        tcgetattr(slave_, &now);
        return now;
    }
    // Put the terminal's modes back as they were before the program ran,
    // as a shell does when it takes the terminal back.
    void restore_terminal_modes() { tcsetattr(slave_, TCSANOW, &before_); }
    // The terminal's settings are what they were before the program ran.
    bool terminal_restored() const {
        termios now = terminal_modes();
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

// A fresh working directory that housectl can write whatever user it runs
// as: owned by unprivileged_user() when the test runs as root.
class ProgramDir {
public:
    ProgramDir() {
        if (geteuid() != 0) return;
        if (const passwd* pw = unprivileged_user()) {
            EXPECT_EQ(::chown(dir_.path().c_str(), pw->pw_uid, pw->pw_gid), 0);
        }
    }
    const std::string& path() const { return dir_.path(); }
    // A file of the directory, as if housectl had written it before.
    static void write_file(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
        const passwd* pw = unprivileged_user();
        if (geteuid() == 0 && pw) {
            EXPECT_EQ(::chown(name.c_str(), pw->pw_uid, pw->pw_gid), 0);
        }
    }
    // Whole contents of a file of the directory ("" when there is none).
    static std::string file(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static int count(const std::string& text, const std::string& in) {
        int n = 0;
        for (size_t at = in.find(text); at != std::string::npos; at = in.find(text, at + 1)) ++n;
        return n;
    }
    // Wait until `name` contains `text` `times` times; false after `seconds`.
    static bool wait_for_file(const std::string& name, const std::string& text, double seconds, int times = 1) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (count(text, file(name)) < times) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

private:
    WorkDir dir_;
};
