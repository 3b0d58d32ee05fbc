// The controlling terminal, handed between the controller and the programs
// it runs.
#include "platform/posix/terminal.h"

#include <csignal>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/posix/fdio.h"

namespace posix {
namespace {

// Alternate screen, hidden cursor, no automatic wrap at the right margin (so
// the bottom right cell can be written without scrolling), and back.
const char Enter_sequence[] = "\x1b[?1049h\x1b[?25l\x1b[?7l";
const char Leave_sequence[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr int Patience_ms = 1000;

// What a crash must put back: kept where a signal handler can reach it.
struct Emergency {
    volatile std::sig_atomic_t armed = 0;
    int in_fd = 0, out_fd = 1;
    termios saved{};
} emergency;

void on_fatal(int sig) {
    if (emergency.armed) {
        tcsetattr(emergency.in_fd, TCSANOW, &emergency.saved);
        ssize_t ignored = ::write(emergency.out_fd, Leave_sequence, sizeof Leave_sequence - 1);
        (void)ignored;
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void install_fatal_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        struct sigaction sa {};
        sa.sa_handler = on_fatal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        sigaction(sig, &sa, nullptr);
    }
}

}  // namespace

bool Terminal::check(std::string& error) const {
    if (!isatty(in_) || !isatty(out_)) {
        error = "standard input and output must be a terminal (run housectl in a terminal window or on a console)";
        return false;
    }
    return true;
}

bool Terminal::enter() {
    if (entered_) return true;
    if (tcgetattr(in_, &saved_) != 0) return false;
    have_saved_ = true;
    termios raw = saved_;
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~OPOST;
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 0;  // reads never wait
    raw.c_cc[VTIME] = 0;

    emergency.in_fd = in_;
    emergency.out_fd = out_;
    emergency.saved = saved_;
    emergency.armed = 1;
    install_fatal_handlers();

    if (tcsetattr(in_, TCSANOW, &raw) != 0) {
        emergency.armed = 0;
        return false;
    }
    entered_ = true;
    write(Enter_sequence);
    return true;
}

void Terminal::leave() {
    if (!entered_) return;
    entered_ = false;
    write(Leave_sequence);
    if (have_saved_) tcsetattr(in_, TCSADRAIN, &saved_);
    emergency.armed = 0;
}

bool Terminal::size(int& rows, int& cols) const {
    winsize ws{};
    if (ioctl(out_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
    rows = ws.ws_row;
    cols = ws.ws_col;
    return true;
}

bool Terminal::write(const std::string& bytes) const {
    // A terminal that keeps refusing the bytes has gone away.
    return write_all(out_, bytes, Patience_ms);
}

}  // namespace posix
