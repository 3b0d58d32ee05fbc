// tty_holder DIR NAME[:stopped]...: holds one pseudo-terminal per NAME for
// the service test, in place of a console or a serial line the container
// has not got. For each it leaves in DIR:
//   NAME.tty   the terminal's path, for the unit's TTYPath= or a device variable
//   NAME.out   every byte written to the terminal, as it came
//   NAME.in    a FIFO: bytes written to it are typed on the terminal
// and it takes lines on the FIFO DIR/control:
//   stop NAME / start NAME   the terminal's output held back or let go again
//                            (tcflow), as a line that takes no bytes; NAME:stopped
//                            starts held back
//   modes NAME               NAME.modes written: "canonical echo" or "raw"
//   mark NAME                NAME.mark written: the size of NAME.out so far
// The terminals are 80x25. A hang-up of a terminal (the service manager's
// TTYVHangup=) or its last user going away is waited out: the holder keeps
// the terminal for the next one, and SIGHUP is ignored; SIGTERM ends it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Held {
    std::string name;
    int master = -1;
    int slave = -1;  // kept open once its output is held back
    int keys = -1;
    int out = -1;
    bool hung_up = false;
};

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "tty_holder: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

// Written whole under a temporary name and renamed, so a reader never sees
// half of it.
void publish(const std::string& path, const std::string& text) {
    std::string part = path + ".part";
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) die(part);
    ::close(fd);
    if (::rename(part.c_str(), path.c_str()) != 0) die(path);
}

int open_fifo(const std::string& path) {
    ::unlink(path.c_str());
    if (::mkfifo(path.c_str(), 0600) != 0) die(path);
    // Read and write: a writer that comes and goes never ends it.
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) die(path);
    return fd;
}

void write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= static_cast<size_t>(w);
    }
}

Held hold(const std::string& dir, const std::string& operand) {
    Held h;
    size_t colon = operand.find(':');
    h.name = operand.substr(0, colon);
    bool stopped = colon != std::string::npos && operand.substr(colon + 1) == "stopped";
    h.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (h.master < 0 || ::grantpt(h.master) != 0 || ::unlockpt(h.master) != 0) die("posix_openpt");
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ::ioctl(h.master, TIOCSWINSZ, &ws);
    ::fcntl(h.master, F_SETFL, O_NONBLOCK);
    std::string base = dir + "/" + h.name;
    h.out = ::open((base + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (h.out < 0) die(base + ".out");
    h.keys = open_fifo(base + ".in");
    if (stopped) {
        h.slave = ::open(::ptsname(h.master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (h.slave < 0 || ::tcflow(h.slave, TCOOFF) != 0) die("tcflow");
    }
    publish(base + ".tty", std::string(::ptsname(h.master)) + "\n");
    return h;
}

void command(const std::string& dir, std::vector<Held>& held, const std::string& line) {
    size_t space = line.find(' ');
    std::string verb = line.substr(0, space), name = space == std::string::npos ? "" : line.substr(space + 1);
    for (Held& h : held) {
        if (h.name != name) continue;
        if (verb == "stop" || verb == "start") {
            if (h.slave < 0) h.slave = ::open(::ptsname(h.master), O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (h.slave >= 0) ::tcflow(h.slave, verb == "stop" ? TCOOFF : TCOON);
        } else if (verb == "modes") {
            // The master's modes are the terminal's own.
            termios t{};
            std::string modes = "unknown";
            if (::tcgetattr(h.master, &t) == 0)
                modes = (t.c_lflag & ICANON) && (t.c_lflag & ECHO) ? "canonical echo" : "raw";
            publish(dir + "/" + h.name + ".modes", modes + "\n");
        } else if (verb == "mark") {
            struct stat st {};
            ::fstat(h.out, &st);
            publish(dir + "/" + h.name + ".mark", std::to_string(st.st_size) + "\n");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tty_holder DIR NAME[:stopped]...\n");
        return 2;
    }
    ::signal(SIGHUP, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
    std::string dir = argv[1];
    std::vector<Held> held;
    for (int i = 2; i < argc; ++i) held.push_back(hold(dir, argv[i]));
    int control = open_fifo(dir + "/control");
    std::string pending;
    for (;;) {
        std::vector<pollfd> fds;
        for (const Held& h : held) {
            // A terminal nobody has open reports a hang-up at once: looked
            // at again a little later.
            fds.push_back({h.hung_up ? -1 : h.master, POLLIN, 0});
            fds.push_back({h.keys, POLLIN, 0});
        }
        fds.push_back({control, POLLIN, 0});
        bool any_hung_up = false;
        for (const Held& h : held) any_hung_up = any_hung_up || h.hung_up;
        int n = ::poll(fds.data(), fds.size(), any_hung_up ? 50 : -1);
        if (n < 0 && errno != EINTR) die("poll");
        char buf[4096];
        for (size_t i = 0; i < held.size(); ++i) {
            Held& h = held[i];
            if (h.hung_up) {
                h.hung_up = false;
            } else if (fds[2 * i].revents & (POLLIN | POLLHUP | POLLERR)) {
                ssize_t r = ::read(h.master, buf, sizeof buf);
                if (r > 0) write_all(h.out, buf, static_cast<size_t>(r));
                else if (r < 0 && errno != EAGAIN && errno != EINTR) h.hung_up = true;
            }
            if (fds[2 * i + 1].revents & POLLIN) {
                ssize_t r = ::read(h.keys, buf, sizeof buf);
                if (r > 0) write_all(h.master, buf, static_cast<size_t>(r));
            }
        }
        if (fds.back().revents & POLLIN) {
            ssize_t r = ::read(control, buf, sizeof buf);
            if (r > 0) pending.append(buf, static_cast<size_t>(r));
            for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1))
                command(dir, held, pending.substr(0, nl));
        }
    }
}
