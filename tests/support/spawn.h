#pragma once
// Programs run as a user would run them: with arguments and environment,
// standard input from /dev/null or a pseudo-terminal, and what they print
// and return collected.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace spawn {

// In the child: "NAME=value" sets a variable, "NAME" alone unsets it.
inline void apply_environment(const std::vector<std::string>& env) {
    for (const std::string& e : env) {
        size_t eq = e.find('=');
        if (eq == std::string::npos) unsetenv(e.c_str());
        else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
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
        ::close(out[0]);
        ::close(err[0]);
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

// How the machine treats the program, besides its environment.
struct Limits {
    // A limit on the size of every file it writes (0: none), with the
    // signal that goes with it ignored, so writes past it fail instead.
    rlim_t file_size = 0;
    // Started with the hangup signal ignored, as nohup does.
    bool ignore_hangup = false;
};

// A program on a pseudo-terminal of 80x25, its standard error in a pipe.
// Killed when the test is done with it.
class OnTerminal {
public:
    // `as_user`: when not -1, the program runs as that user ID (and group
    // ID), which takes a test run as root.
    OnTerminal(const std::vector<std::string>& argv, const std::vector<std::string>& env, int as_user = -1,
               const Limits& limits = {}) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master_);
        unlockpt(master_);
        std::string slave = ptsname(master_);
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        ioctl(master_, TIOCSWINSZ, &ws);
        int err[2];
        EXPECT_EQ(pipe(err), 0);
        pid_ = fork();
        if (pid_ == 0) {
            // The program holds only its own side of the terminal, so that
            // closing ours hangs it up.
            ::close(master_);
            ::close(err[0]);
            setsid();
            int tty = ::open(slave.c_str(), O_RDWR);
            dup2(tty, 0);
            dup2(tty, 1);
            dup2(err[1], 2);
            apply_environment(env);
            if (limits.ignore_hangup) signal(SIGHUP, SIG_IGN);
            if (limits.file_size) {
                signal(SIGXFSZ, SIG_IGN);
                rlimit limit{limits.file_size, limits.file_size};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            setenv("TERM", "xterm", 1);
            if (as_user != -1 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(as_user)) != 0 ||
                                  setuid(static_cast<uid_t>(as_user)) != 0))
                _exit(125);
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
        ::close(err_);
    }
    OnTerminal(const OnTerminal&) = delete;
    OnTerminal& operator=(const OnTerminal&) = delete;

    pid_t pid() const { return pid_; }

    // The terminal hangs up: our side of it is closed, as when a terminal
    // emulator or a remote session goes away.
    void hang_up() {
        ::close(master_);
        master_ = -1;
    }

    // Everything the program wrote to the terminal so far.
    const std::string& output() const { return screen_; }

    // Reads the terminal until `text` has appeared (after the first `from`
    // bytes of the output); false after `seconds`.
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

    // The exit status once the program has ended; -1 when it has not within
    // `seconds` (it is killed then).
    int finish(double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            int ws = 0;
            if (waitpid(pid_, &ws, WNOHANG) == pid_) {
                ended_ = true;
                while (read_some(50)) {
                }
                return exit_status(ws);
            }
            if (std::chrono::steady_clock::now() > end) return -1;
            read_some(50);
        }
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
        return true;
    }

    int master_ = -1, err_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string screen_;
};

}  // namespace spawn
