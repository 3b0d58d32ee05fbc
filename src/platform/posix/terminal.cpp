// The controlling terminal, handed between the controller and the programs
// it runs.
#include "platform/posix/terminal.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/posix/fdio.h"
#include "platform/posix/posix.h"

namespace posix {
namespace {

// Alternate screen, hidden cursor, no automatic wrap at the right margin (so
// the bottom right cell can be written without scrolling), and back.
const char Enter_sequence[] = "\x1b[?1049h\x1b[?25l\x1b[?7l";
const char Leave_sequence[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// How long handing the terminal back waits for output it has not taken.
constexpr int Leave_patience_ms = 500;

// What a signal handler must put back or take again: kept where it can
// reach it. Everything done with it is safe in a handler.
struct Emergency {
    volatile std::sig_atomic_t armed = 0;  // the controller owns the terminal
    int in_fd = 0, out_fd = 1;
    termios saved{}, raw{};
    int in_flags = 0, out_flags = 0;  // file status flags as found
} emergency;

volatile std::sig_atomic_t continued = 0;

void write_sequence(const char* s, size_t n) {
    ssize_t ignored = ::write(emergency.out_fd, s, n);
    (void)ignored;
}

// The terminal's modes as they were found, and input and output that block.
void restore_modes() {
    tcsetattr(emergency.in_fd, TCSANOW, &emergency.saved);
    fcntl(emergency.out_fd, F_SETFL, emergency.out_flags);
    fcntl(emergency.in_fd, F_SETFL, emergency.in_flags);
}

void hand_back() {
    write_sequence(Leave_sequence, sizeof Leave_sequence - 1);
    restore_modes();
}

// The terminal as the controller uses it. False when its modes could not
// be set.
bool take_over() {
    fcntl(emergency.in_fd, F_SETFL, emergency.in_flags | O_NONBLOCK);
    fcntl(emergency.out_fd, F_SETFL, emergency.out_flags | O_NONBLOCK);
    if (tcsetattr(emergency.in_fd, TCSANOW, &emergency.raw) != 0) return false;
    write_sequence(Enter_sequence, sizeof Enter_sequence - 1);
    return true;
}

void on_fatal(int sig, siginfo_t* info, void*) {
    if (emergency.armed) hand_back();
    record_fatal_signal(sig, info);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// A stop from outside (SIGTSTP): the shell gets its terminal back as it
// gave it. SIGCONT takes it over again, whatever the shell set meanwhile.
void on_stop(int) {
    int saved_errno = errno;
    if (emergency.armed) hand_back();
    std::raise(SIGSTOP);
    errno = saved_errno;
}

void on_continue(int) {
    int saved_errno = errno;
    if (emergency.armed) take_over();
    continued = 1;
    errno = saved_errno;
}

void handle(int sig, void (*handler)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

void handle_fatal(int sig) {
    struct sigaction sa {};
    sa.sa_sigaction = on_fatal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigaction(sig, &sa, nullptr);
}

void install_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // Faults, and every signal whose default is to end the program, except
    // those the program handles itself (see signals.cpp).
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU, SIGALRM, SIGVTALRM, SIGPROF,
                    SIGUSR1, SIGUSR2, SIGIO, SIGPWR, SIGSTKFLT})
        handle_fatal(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) handle_fatal(sig);
    handle(SIGTSTP, on_stop, SA_RESTART);
    handle(SIGCONT, on_continue, SA_RESTART);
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
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;

    int in_flags = fcntl(in_, F_GETFL), out_flags = fcntl(out_, F_GETFL);
    if (in_flags < 0 || out_flags < 0) return false;
    emergency.in_fd = in_;
    emergency.out_fd = out_;
    emergency.saved = saved_;
    emergency.raw = raw;
    emergency.in_flags = in_flags;
    emergency.out_flags = out_flags;
    install_handlers();
    emergency.armed = 1;
    pending_.clear();
    if (!take_over()) {
        emergency.armed = 0;
        restore_modes();
        return false;
    }
    entered_ = true;
    return true;
}

void Terminal::leave() {
    if (!entered_) return;
    entered_ = false;
    // The rest of a frame the terminal was still taking, then the way back;
    // a terminal that takes nothing more does not hold the end up.
    write_all(out_, pending_ + Leave_sequence, Leave_patience_ms);
    pending_.clear();
    emergency.armed = 0;
    restore_modes();
}

bool Terminal::size(int& rows, int& cols) const {
    winsize ws{};
    if (ioctl(out_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
    rows = ws.ws_row;
    cols = ws.ws_col;
    return true;
}

Terminal::Sent Terminal::send(const std::string& bytes) {
    pending_ += bytes;
    return flush();
}

Terminal::Sent Terminal::flush() {
    // Output goes out only while the controller owns the terminal, which
    // is when writes cannot block.
    if (!entered_) pending_.clear();
    size_t done = 0;
    int interrupted = 0;
    while (done < pending_.size()) {
        ssize_t n = ::write(out_, pending_.data() + done, pending_.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR && ++interrupted < 100) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pending_.erase(0, done);
            return Sent::pending;
        }
        pending_.clear();
        return Sent::failed;
    }
    pending_.clear();
    return Sent::all;
}

bool Terminal::take_continued() {
    if (!continued) return false;
    continued = 0;
    return true;
}

}  // namespace posix
