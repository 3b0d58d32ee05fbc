// The wall clock as the PC's: local time of day, and the tick counter that
// counts 18.2065 ticks a second from midnight.
#include <algorithm>
#include <cmath>
#include <ctime>

#include "platform/posix/posix.h"

namespace posix {
namespace {

class WallClock : public Clock {
public:
    ClockReading now() override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        std::tm tm{};
        localtime_r(&ts.tv_sec, &tm);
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

private:
    static uint32_t ticks_at(double seconds) {
        return static_cast<uint32_t>(std::floor(seconds * Ticks_per_second));
    }
};

}  // namespace

std::unique_ptr<Clock> make_clock() { return std::make_unique<WallClock>(); }

}  // namespace posix
