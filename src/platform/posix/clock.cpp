// The wall clock as the PC's: local time of day, and the tick counter that
// counts 18.2065 ticks a second from midnight.
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "platform/posix/posix.h"

namespace posix {
namespace {

double monotonic_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

timespec span(double seconds) {
    seconds = std::max(seconds, 0.0);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
    return ts;
}

// The wake descriptor that the last wait watched to its end with nothing
// on it, or -1.
int quiet_wait_fd = -1;

class WallClock : public Clock {
public:
    explicit WallClock(int wake_fd) : wake_fd_(wake_fd) {}

    ClockReading now() override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        // A cycle reads the clock several times within one second: the
        // local time of that second is worked out once.
        if (!local_known_ || ts.tv_sec != local_second_) {
            local_ = std::tm{};
            localtime_r(&ts.tv_sec, &local_);
            local_second_ = ts.tv_sec;
            local_known_ = true;
        }
        const std::tm& tm = local_;
        ClockReading r;
        r.year = tm.tm_year + 1900;
        r.month = tm.tm_mon + 1;
        r.day = tm.tm_mday;
        r.hour = tm.tm_hour;
        r.minute = tm.tm_min;
        r.second = std::min(tm.tm_sec, 59);  // a leap second shows as :59
        r.seconds = r.hour * 3600.0 + r.minute * 60.0 + r.second + ts.tv_nsec / 1e9;
        return r;
    }

    uint32_t ticks() override { return ticks_at(now().seconds); }

    void wait_tick_change(uint32_t last) override {
        // Sleep towards the next tick by the monotonic clock, at most a tick
        // at a time, and look again: a wall clock set forward or back ends
        // the wait at the next look instead of hanging it.
        const double period = 1.0 / Ticks_per_second;
        for (;;) {
            if (termination_requested()) throw Shutdown{};
            double s = now().seconds;
            if (ticks_at(s) != last) return;
            double wait = (static_cast<double>(last) + 1) / Ticks_per_second - s;
            wait = std::clamp(wait, 0.0005, period);
            timespec ts{};
            ts.tv_nsec = static_cast<long>(wait * 1e9);
            clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, nullptr);  // a signal cuts it short
        }
    }

    int wait_tick_changes(uint32_t last, int n) override {
        quiet_wait_fd = -1;
        if (n <= 1 || wake_fd_ < 0) {
            wait_tick_change(last);
            return 1;
        }
        // One sleep to the n-th change, timed by the monotonic clock from the
        // tick the wait began in: the wall clock set meanwhile neither
        // stretches nor cuts it. Input, or a signal (a resize, a continue),
        // ends it at the next change instead.
        const double begun = monotonic_seconds();
        const double wall = now().seconds;
        const double to_end =
            std::clamp((static_cast<double>(last) + n) / Ticks_per_second - wall, 0.0, n / Ticks_per_second);
        bool watched = false;  // a look found nothing, and nothing since
        for (;;) {
            if (termination_requested()) throw Shutdown{};
            double left = to_end - (monotonic_seconds() - begun);
            if (left <= 0) {
                if (watched) quiet_wait_fd = wake_fd_;
                return n;
            }
            pollfd p{wake_fd_, POLLIN, 0};
            timespec ts = span(left);
            int ready = ::ppoll(&p, 1, &ts, nullptr);
            watched = ready == 0;
            if (ready == 0 || termination_requested()) continue;  // the next look tells
            // Something came: on to the next change, and say how many passed.
            double at = wall + (monotonic_seconds() - begun);
            uint32_t tick = ticks_at(at);
            timespec rest = span((static_cast<double>(tick) + 1) / Ticks_per_second - at);
            clock_nanosleep(CLOCK_MONOTONIC, 0, &rest, nullptr);
            if (termination_requested()) throw Shutdown{};
            long passed = static_cast<long>(tick) + 1 - static_cast<long>(last);
            return static_cast<int>(std::clamp(passed, 1L, static_cast<long>(n)));
        }
    }

private:
    static uint32_t ticks_at(double seconds) { return static_cast<uint32_t>(std::floor(seconds * Ticks_per_second)); }

    int wake_fd_;
    bool local_known_ = false;
    time_t local_second_ = 0;
    std::tm local_{};
};

}  // namespace

std::unique_ptr<Clock> make_clock(int wake_fd) { return std::make_unique<WallClock>(wake_fd); }

bool take_quiet_wait(int fd) {
    if (fd < 0 || fd != quiet_wait_fd) return false;
    quiet_wait_fd = -1;
    return true;
}

}  // namespace posix
