// The floor of an idle status screen: the least that any program showing
// the time to the second on a terminal must do each second. It wakes once
// a second (a wait on the keyboard bounded by the next second), reads the
// clock, formats the clock line and writes only the cells that changed,
// with one cursor move. bench/idle.py runs it beside housectl and tmux's
// clock mode, in the same window and drained the same way.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

int main() {
    char shown[16] = "", line[16], out[64];
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        tm local{};
        localtime_r(&now.tv_sec, &local);
        std::strftime(line, sizeof line, "%H:%M:%S", &local);
        size_t from = 0;
        while (line[from] && line[from] == shown[from]) ++from;
        if (line[from]) {
            int n = std::snprintf(out, sizeof out, "\x1b[1;%zuH%s", from + 1, line + from);
            if (write(STDOUT_FILENO, out, static_cast<size_t>(n)) < 0) return 1;
            std::memcpy(shown, line, sizeof line);
        }
        pollfd keyboard{STDIN_FILENO, POLLIN, 0};
        timespec to_next_second{0, 1000000000L - now.tv_nsec};
        if (ppoll(&keyboard, 1, &to_next_second, nullptr) > 0) {
            char key[64];
            if (read(STDIN_FILENO, key, sizeof key) <= 0) return 0;
        }
    }
}
