// Signals from outside: the end of the program and terminal resizes. The
// handlers only set flags; the clock's wait and the console look at them.
// Stops, faults and the other signals that end the program hand the
// terminal back first (terminal.cpp).
#include <csignal>

#include "platform/posix/posix.h"

namespace posix {
namespace {

volatile std::sig_atomic_t termination = 0;
volatile std::sig_atomic_t resized = 0;

void on_termination(int) { termination = 1; }
void on_resize(int) { resized = 1; }

void handle(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a sleep or a wait ends when a signal comes
    sigaction(sig, &sa, nullptr);
}

}  // namespace

void install_signal_handlers() {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) handle(sig, on_termination);
    handle(SIGWINCH, on_resize);
    handle(SIGPIPE, SIG_IGN);
    // A file at the size limit fails its write (EFBIG) and takes the
    // partial record back, instead of ending the program halfway through it.
    handle(SIGXFSZ, SIG_IGN);
}

bool termination_requested() { return termination != 0; }

bool take_resize() {
    if (!resized) return false;
    resized = 0;
    return true;
}

}  // namespace posix
