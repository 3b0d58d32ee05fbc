// Commands through /bin/sh, in the foreground of the terminal, in a process
// group of their own and with nothing of the controller's privilege.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/posix/posix.h"

extern char** environ;

namespace posix {
namespace {

// How long a command told to end may take before it is killed.
constexpr auto End_patience = std::chrono::milliseconds(1000);

// A word for /bin/sh that stands for exactly `text`.
std::string quoted(const std::string& text) {
    std::string q = "'";
    for (char ch : text) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

// The environment of a command: the controller's, with the pager's
// commands that reach outside the file (shell escapes, the editor, log
// files, input preprocessors) switched off.
std::vector<std::string> command_environment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LESSSECURE=", 11) != 0) env.push_back(*e);
    env.push_back("LESSSECURE=1");
    return env;
}

// Runs `fn` with SIGTTOU ignored: a process outside the terminal's
// foreground group may then hand the foreground on.
template <class Fn> void without_ttou(Fn fn) {
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGTTOU, &ignore, &old);
    fn();
    sigaction(SIGTTOU, &old, nullptr);
}

class TerminalShell : public Shell {
public:
    TerminalShell(Terminal& terminal, Console& console, std::string lister)
        : terminal_(terminal), console_(console), lister_(std::move(lister)) {}

    int run(const std::string& command_line) override {
        std::string line;
        if (!resolve(command_line, line)) return -1;
        bool was_entered = terminal_.entered();
        terminal_.leave();
        int status = start_and_wait(line);
        if (was_entered) terminal_.enter();
        console_.invalidate();
        return status;
    }

private:
    // The programs the controller runs are found by their full path, never
    // through the caller's PATH: the word "list" stands for the lister.
    bool resolve(const std::string& command_line, std::string& line) const {
        if (command_line != "list" && command_line.rfind("list ", 0) != 0) {
            line = command_line;
            return true;
        }
        if (lister_.empty()) return false;
        line = quoted(lister_) + command_line.substr(4);
        return true;
    }

    int start_and_wait(const std::string& line) {
        // Like system(): the keys that signal the command (Ctrl-C in its
        // cooked terminal) must not end the controller that waits for it.
        struct sigaction ignore {
        }, old_int{}, old_quit{};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &old_int);
        sigaction(SIGQUIT, &ignore, &old_quit);

        // Everything the child needs is made before the fork: after it, the
        // child only makes system calls.
        std::vector<std::string> env = command_environment();
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const int tty = terminal_.input_fd();

        pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            without_ttou([&] { tcsetpgrp(tty, getpid()); });
            for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGWINCH, SIGXFSZ, SIGTSTP, SIGCONT}) {
                struct sigaction dfl {};
                dfl.sa_handler = SIG_DFL;
                sigemptyset(&dfl.sa_mask);
                sigaction(sig, &dfl, nullptr);
            }
            give_up_port_access();
            // Only the terminal goes with it: no descriptor of the controller
            // (a device, /dev/port) or of whoever started it.
            if (close_range(3, ~0U, 0) != 0)
                for (int fd = 3; fd < 1024; ++fd) ::close(fd);
            execle("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr), envp.data());
            _exit(127);
        }
        int status = -1;
        if (pid > 0) {
            setpgid(pid, pid);  // whichever of the two comes first
            status = wait_for(pid);
            without_ttou([&] { tcsetpgrp(tty, getpgrp()); });
        }
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
        return status;
    }

    int wait_for(pid_t pid) {
        const int tty = terminal_.input_fd();
        for (;;) {
            // Told to end while the command runs (before the wait, or
            // during it): the whole group ends.
            if (termination_requested()) return end_group(pid);
            int ws = 0;
            pid_t got = waitpid(pid, &ws, WUNTRACED);
            if (got == pid && WIFSTOPPED(ws)) {
                // Stopped (Ctrl-Z in the pager): nobody else could go on
                // with it, so it goes on at once, in the foreground again.
                without_ttou([&] { tcsetpgrp(tty, pid); });
                kill(-pid, SIGCONT);
                continue;
            }
            if (got == pid) return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
            if (errno != EINTR) return -1;
        }
    }

    // Ask every process of the command's group to end, kill what is left
    // after a moment, and collect the command.
    static int end_group(pid_t pid) {
        kill(-pid, SIGTERM);
        kill(-pid, SIGCONT);
        auto deadline = std::chrono::steady_clock::now() + End_patience;
        siginfo_t info{};
        // Looked at without collecting it, so that the group's number stays
        // taken until the last kill below.
        while (std::chrono::steady_clock::now() < deadline) {
            info.si_pid = 0;
            if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno != EINTR) break;
            if (info.si_pid == pid) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(-pid, SIGKILL);
        int ws = 0;
        while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
        }
        return -1;
    }

    Terminal& terminal_;
    Console& console_;
    std::string lister_;
};

}  // namespace

std::unique_ptr<Shell> make_shell(Terminal& terminal, Console& console, const std::string& lister) {
    return std::make_unique<TerminalShell>(terminal, console, lister);
}

}  // namespace posix
