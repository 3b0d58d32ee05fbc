#pragma once
// Programs run as a user would run them: with arguments and environment,
// standard input from /dev/null or a pseudo-terminal, and what they print
// and return collected.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <sys/resource.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

namespace spawn {

// In the child: "NAME=value" sets a variable, "NAME" alone unsets it.
inline void apply_environment(const std::vector<std::string>& env) {
    for (const std::string& e : env) {
        size_t eq = e.find('=');
        if (eq == std::string::npos) unsetenv(e.c_str());
        else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
}

// In the child: closes every descriptor from `first` on.
inline void close_from(int first) {
#ifdef SYS_close_range
    if (syscall(SYS_close_range, first, ~0U, 0) == 0) return;
#endif
    for (int fd = first, last = static_cast<int>(sysconf(_SC_OPEN_MAX)); fd < last; ++fd) ::close(fd);
}

[[noreturn]] inline void exec(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(126);
}

inline int exit_status(int ws) { return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws); }

struct Ran {
    int status = -1;
    std::string out, err;
};

// Runs to its end with standard input from /dev/null, in `dir` (the
// current directory when empty).
inline Ran run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
               const std::string& dir = "") {
    int out[2], err[2];
    Ran r;
    if (pipe(out) != 0 || pipe(err) != 0) return r;
    pid_t pid = fork();
    if (pid == 0) {
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(125);
        int in = ::open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close_from(3);
        apply_environment(env);
        exec(argv);
    }
    ::close(out[1]);
    ::close(err[1]);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&r.out, &r.err};
    int open = 2;
    while (open > 0 && poll(fds, 2, 30000) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) into[i]->append(buf, static_cast<size_t>(n));
            else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& p : fds)
        if (p.fd >= 0) {
            kill(pid, SIGKILL);
            ::close(p.fd);
        }
    int ws = 0;
    waitpid(pid, &ws, 0);
    r.status = exit_status(ws);
    return r;
}

// How the program starts, besides its arguments and environment.
struct Start {
    // Runs as this user, with its group as its only group (which takes a
    // test run as root); null: as the test runs.
    const passwd* as_user = nullptr;
    // A limit on the size of every file it writes (0: none). Past it a
    // write raises SIGXFSZ, or fails when the signal is ignored.
    rlim_t file_size = 0;
    bool ignore_file_size_signal = false;
    // A limit on its address space (0: none), as `ulimit -v` sets it.
    rlim_t address_space = 0;
    // Started with the hangup signal ignored, as nohup does.
    bool ignore_hangup = false;
    // False: the terminal is still its controlling terminal, but standard
    // input is /dev/null and standard output goes with standard error.
    bool on_terminal = true;
    unsigned short rows = 25, cols = 80;
    // Typed on the terminal before the program starts.
    std::string typed_ahead;
    // An I/O port the program is given access to before it starts (root
    // only, on a PC); -1: none.
    int io_port = -1;
};

// A program on a pseudo-terminal, its standard error in a pipe. TERM is
// "xterm" unless `env` says otherwise. Killed when the test is done with it.
class OnTerminal {
public:
    using Clock = std::chrono::steady_clock;

    OnTerminal(const std::vector<std::string>& argv, const std::vector<std::string>& env, const Start& how = {}) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        grantpt(master_);
        unlockpt(master_);
        std::string slave = ptsname(master_);
        // Our own hold on the program's side, for its modes: they are
        // compared with what they were before it ran, and set as a shell
        // sets them when it takes the terminal back.
        slave_ = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        resize(how.rows, how.cols);
        tcgetattr(slave_, &before_);
        if (!how.typed_ahead.empty()) type(how.typed_ahead);
        int err[2];
        EXPECT_EQ(pipe(err), 0);
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            int tty = ::open(slave.c_str(), O_RDWR);
            dup2(how.on_terminal ? tty : ::open("/dev/null", O_RDONLY), 0);
            dup2(how.on_terminal ? tty : err[1], 1);
            dup2(err[1], 2);
            // The program holds only its own side of the terminal, so that
            // closing ours hangs it up, and none of the test's descriptors.
            close_from(3);
            setenv("TERM", "xterm", 1);
            apply_environment(env);
            if (how.ignore_hangup) ::signal(SIGHUP, SIG_IGN);
            if (how.file_size) {
                if (how.ignore_file_size_signal) ::signal(SIGXFSZ, SIG_IGN);
                rlimit limit{how.file_size, how.file_size};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            if (how.address_space) {
                rlimit limit{how.address_space, how.address_space};
                setrlimit(RLIMIT_AS, &limit);
            }
#if defined(__x86_64__) || defined(__i386__)
            if (how.io_port >= 0 && ioperm(static_cast<unsigned long>(how.io_port), 1, 1) != 0) _exit(124);
#endif
            if (const passwd* user = how.as_user) {
                gid_t group = user->pw_gid;
                if (setgroups(1, &group) != 0 || setgid(group) != 0 || setuid(user->pw_uid) != 0) _exit(125);
            }
            exec(argv);
        }
        ::close(err[1]);
        err_ = err[0];
    }
    ~OnTerminal() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
        ::close(slave_);
        ::close(err_);
    }
    OnTerminal(const OnTerminal&) = delete;
    OnTerminal& operator=(const OnTerminal&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int sig) { kill(pid_, sig); }

    // The terminal hangs up: our side of it is closed, as when a terminal
    // emulator or a remote session goes away.
    void hang_up() {
        ::close(master_);
        master_ = -1;
    }

    // The window's size; the program is told with SIGWINCH when it changes.
    void resize(unsigned short rows, unsigned short cols) {
        winsize ws{};
        ws.ws_row = rows;
        ws.ws_col = cols;
        ioctl(master_, TIOCSWINSZ, &ws);
    }

    // Everything the program wrote to the terminal so far.
    const std::string& output() const { return screen_; }
    // When each piece of the output was read.
    const std::vector<Clock::time_point>& arrivals() const { return arrivals_; }

    // Reads the terminal until `text` has appeared (after the first `from`
    // bytes of the output); false after `seconds`.
    bool wait_for(const std::string& text, double seconds, size_t from = 0) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (screen_.find(text, from) == std::string::npos) {
            if (Clock::now() > end) return false;
            read_some(100);
        }
        return true;
    }
    // Reads whatever the terminal shows for `seconds`.
    void read_for(double seconds) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) read_some(50);
    }

    // The terminal's side, for a test that types from a thread of its own.
    int terminal_fd() const { return master_; }

    void type(const std::string& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // The exit status once the program has ended; -1 when it has not within
    // `seconds` (it is killed then).
    int finish(double seconds) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            int ws = 0;
            if (waitpid(pid_, &ws, WNOHANG) == pid_) {
                ended_ = true;
                // What it left on the terminal, for 2 s at most: a terminal
                // still fed after the end (a test's flood, echoed once the
                // program has handed the modes back) never runs dry.
                auto drained = Clock::now() + std::chrono::seconds(2);
                while (Clock::now() < drained && read_some(50)) {
                }
                return exit_status(ws);
            }
            if (Clock::now() > end) return -1;
            read_some(50);
        }
    }

    bool running() {
        int ws = 0;
        return !ended_ && waitpid(pid_, &ws, WNOHANG) == 0;
    }

    // True once the program has stopped (SIGSTOP, SIGTSTP), within `seconds`.
    bool wait_stopped(double seconds) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            int ws = 0;
            if (waitpid(pid_, &ws, WNOHANG | WUNTRACED) == pid_ && WIFSTOPPED(ws)) return true;
            usleep(20 * 1000);
        }
        return false;
    }

    // Everything written to standard error so far (all of it once ended).
    std::string standard_error() {
        std::string text;
        pollfd p{err_, POLLIN, 0};
        char buf[512];
        while (poll(&p, 1, ended_ ? 1000 : 0) > 0) {
            ssize_t n = ::read(err_, buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, static_cast<size_t>(n));
        }
        return text;
    }

    termios terminal_modes() const {
        termios now{};
        tcgetattr(slave_, &now);
        return now;
    }
    // Puts the terminal's modes back as they were before the program ran,
    // as a shell does when it takes the terminal back.
    void restore_terminal_modes() { tcsetattr(slave_, TCSANOW, &before_); }
    // The terminal's modes are what they were before the program ran.
    bool terminal_restored() const {
        termios now = terminal_modes();
        return now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag && now.c_cflag == before_.c_cflag &&
               now.c_lflag == before_.c_lflag && std::memcmp(now.c_cc, before_.c_cc, sizeof now.c_cc) == 0;
    }

private:
    bool read_some(int ms) {
        if (master_ < 0) {
            usleep(static_cast<useconds_t>(ms) * 1000);
            return false;
        }
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return false;
        char buf[4096];
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        screen_.append(buf, static_cast<size_t>(n));
        arrivals_.push_back(Clock::now());
        return true;
    }

    int master_ = -1, slave_ = -1, err_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    termios before_{};
    std::string screen_;
    std::vector<Clock::time_point> arrivals_;
};

}  // namespace spawn
