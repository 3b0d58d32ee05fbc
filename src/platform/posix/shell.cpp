// Commands through /bin/sh, in the foreground of the terminal.
#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/posix.h"

namespace posix {
namespace {

class TerminalShell : public Shell {
public:
    TerminalShell(Terminal& terminal, Console& console) : terminal_(terminal), console_(console) {}

    int run(const std::string& command_line) override {
        bool was_entered = terminal_.entered();
        terminal_.leave();
        int status = start_and_wait(command_line);
        if (was_entered) terminal_.enter();
        console_.invalidate();
        return status;
    }

private:
    static int start_and_wait(const std::string& command_line) {
        // Like system(): the keys that signal the command (Ctrl-C in its
        // cooked terminal) must not end the controller that waits for it.
        struct sigaction ignore {}, old_int {}, old_quit {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &old_int);
        sigaction(SIGQUIT, &ignore, &old_quit);

        pid_t pid = fork();
        if (pid == 0) {
            for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGWINCH}) std::signal(sig, SIG_DFL);
            execl("/bin/sh", "sh", "-c", command_line.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = -1;
        if (pid > 0) {
            bool told = false;
            int ws = 0;
            for (;;) {
                if (waitpid(pid, &ws, 0) == pid) {
                    status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
                    break;
                }
                if (errno != EINTR) break;
                // Told to end while the command runs: end the command first.
                if (termination_requested() && !told) {
                    kill(pid, SIGTERM);
                    told = true;
                }
            }
        }
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
        return status;
    }

    Terminal& terminal_;
    Console& console_;
};

}  // namespace

std::unique_ptr<Shell> make_shell(Terminal& terminal, Console& console) {
    return std::make_unique<TerminalShell>(terminal, console);
}

}  // namespace posix
