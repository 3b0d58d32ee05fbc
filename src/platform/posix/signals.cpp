// Signals from outside: the end of the program and terminal resizes. The
// handlers only set flags; the clock's wait and the console look at them.
// Stops, faults and the other signals that end the program hand the
// terminal back first (terminal.cpp), and leave their line in the system
// log from the handler.
#include <cerrno>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <unistd.h>

#include "platform/posix/fixed_text.h"
#include "platform/posix/posix.h"

namespace posix {
namespace {

// The first signal that asked for the end, and who sent it.
volatile std::sig_atomic_t termination = 0;
volatile std::sig_atomic_t termination_code = 0;
volatile std::sig_atomic_t termination_sender = 0;
volatile std::sig_atomic_t resized = 0;

void on_termination(int sig, siginfo_t* info, void*) {
    if (termination) return;
    termination_code = info ? info->si_code : SI_USER;
    termination_sender = info ? info->si_pid : 0;
    termination = sig;
}
void on_resize(int) { resized = 1; }

void handle(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a sleep or a wait ends when a signal comes
    sigaction(sig, &sa, nullptr);
}

// Sent by a process (kill, sigqueue), as against raised by the kernel.
bool sent_by_process(int code) { return code == SI_USER || code == SI_QUEUE || code == SI_TKILL; }

bool is_fault(int sig) {
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGTRAP || sig == SIGSYS ||
           sig == SIGABRT;
}

const char* plain_name(int sig) {
    switch (sig) {
        case SIGHUP: return "SIGHUP";
        case SIGINT: return "SIGINT";
        case SIGQUIT: return "SIGQUIT";
        case SIGILL: return "SIGILL";
        case SIGTRAP: return "SIGTRAP";
        case SIGABRT: return "SIGABRT";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGUSR1: return "SIGUSR1";
        case SIGSEGV: return "SIGSEGV";
        case SIGUSR2: return "SIGUSR2";
        case SIGALRM: return "SIGALRM";
        case SIGTERM: return "SIGTERM";
        case SIGSTKFLT: return "SIGSTKFLT";
        case SIGXCPU: return "SIGXCPU";
        case SIGVTALRM: return "SIGVTALRM";
        case SIGPROF: return "SIGPROF";
        case SIGIO: return "SIGIO";
        case SIGPWR: return "SIGPWR";
        case SIGSYS: return "SIGSYS";
    }
    return nullptr;
}

// "SIGTERM", "SIGRTMIN+3", "signal 99".
void put_name(FixedText& t, int sig) {
    if (const char* name = plain_name(sig)) t << name;
    else if (sig >= SIGRTMIN && sig <= SIGRTMAX) t << "SIGRTMIN+" << static_cast<long>(sig - SIGRTMIN);
    else t << "signal " << static_cast<long>(sig);
}

// "ended by SIGUSR1 from process 1234", "ended by SIGSEGV, a fatal error".
void put_end(FixedText& t, int sig, int code, long sender) {
    t << "ended by ";
    put_name(t, sig);
    if (sent_by_process(code) && sender > 0 && sender != ::getpid()) t << " from process " << sender;
    else if (is_fault(sig)) t << ", a fatal error";
}

std::string command_of(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

bool hung_up(const Terminal& terminal) {
    pollfd p{terminal.input_fd(), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP);
}

}  // namespace

void install_signal_handlers() {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        struct sigaction sa {};
        sa.sa_sigaction = on_termination;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_SIGINFO;  // no SA_RESTART: a sleep or a wait ends when a signal comes
        sigaction(sig, &sa, nullptr);
    }
    handle(SIGWINCH, on_resize);
    handle(SIGPIPE, SIG_IGN);
    // A file at the size limit fails its write (EFBIG) and takes the
    // partial record back, instead of ending the program halfway through it.
    handle(SIGXFSZ, SIG_IGN);
}

bool termination_requested() { return termination != 0; }

std::string termination_cause(const Terminal& terminal) {
    int sig = termination;
    // The kernel's hang-up, or the one a shell passes on to its jobs when
    // its own terminal went away.
    if (sig == SIGHUP && (termination_code == SI_KERNEL || hung_up(terminal)))
        return "ended by a hang-up of the terminal";
    FixedText t;
    put_end(t, sig, termination_code, termination_sender);
    std::string cause(t.data(), t.size());
    if (sent_by_process(termination_code) && termination_sender > 0) {
        std::string command = command_of(termination_sender);
        if (!command.empty()) cause += " (" + command + ")";
    }
    return cause;
}

void end_by_termination_signal() {
    int sig = termination ? static_cast<int>(termination) : SIGTERM;
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    _exit(128 + sig);
}

void record_fatal_signal(int sig, const siginfo_t* info) {
    int saved = errno;
    FixedText t;
    put_end(t, sig, info ? info->si_code : SI_USER, info ? info->si_pid : 0);
    write_last_words(t);
    errno = saved;
}

bool take_resize() {
    if (!resized) return false;
    resized = 0;
    return true;
}

}  // namespace posix
