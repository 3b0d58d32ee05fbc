#include "platform/sim/virtual_clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sim {
namespace {

// Days from 1970-01-01 to a civil date, and back.
long days_from_civil(int y, int m, int d) {
    y -= m <= 2;
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(long z, int& y, int& m, int& d) {
    z += 719468;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

VirtualClock::VirtualClock(int year, int month, int day, double seconds)
    : start_day_(days_from_civil(year, month, day)),
      t_(seconds),
      stop_at_(std::numeric_limits<double>::infinity()),
      due_(stop_at_) {}

const VirtualClock::Split& VirtualClock::split(double r) const {
    if (r != split_.reading) {
        // More than a second away from the last day's midnights, r / 86400
        // lies well inside that day and has its floor.
        if (!(r > split_.midnight + 1 && r < split_.midnight + 86399)) {
            split_.day = std::floor(r / 86400.0);
            split_.midnight = 86400.0 * split_.day;
        }
        split_.reading = r;
        split_.seconds = r - split_.midnight;
        split_.ticks = static_cast<uint32_t>(std::floor(split_.seconds * Ticks_per_second));
    }
    return split_;
}

double VirtualClock::seconds_of_day() { return split(reading()).seconds; }

ClockReading VirtualClock::now() {
    ClockReading r;
    const Split& s = split(reading());
    double day = s.day;
    if (day != read_day_) {
        civil_from_days(start_day_ + static_cast<long>(day), read_year_, read_month_, read_day_of_month_);
        read_day_ = day;
    }
    r.year = read_year_;
    r.month = read_month_;
    r.day = read_day_of_month_;
    r.seconds = s.seconds;
    long whole = static_cast<long>(std::floor(r.seconds));
    r.hour = static_cast<int>(whole / 3600);
    r.minute = static_cast<int>(whole / 60 % 60);
    r.second = static_cast<int>(whole % 60);
    return r;
}

uint32_t VirtualClock::ticks() { return split(reading()).ticks; }

double VirtualClock::to_next_tick(uint32_t last, double now) const {
    double day_start = split(now).midnight;
    double next = day_start + (static_cast<double>(last) + 1) / Ticks_per_second;
    if (next - day_start >= 86400.0) next = day_start + 86400.0;
    // Rounding can leave the counter unchanged at the boundary: nudge on.
    if (next <= now) next = now + 1e-9;
    return next - now;
}

void VirtualClock::wait_tick_change(uint32_t last) {
    // A clock set since `last` was read has changed the counter already.
    if (ticks() != last) return;
    advance_to(t_ + to_next_tick(last, reading()));
    while (ticks() == last) advance_to(t_ + 1e-6);
}

uint32_t VirtualClock::ticks_at(double t) const { return split(t + offset_).ticks; }

double VirtualClock::quiet_change(uint32_t last, double t) const {
    if (ticks_at(t) != last) return t;
    t = std::max(t, t + to_next_tick(last, t + offset_));
    while (ticks_at(t) == last) t = std::max(t, t + 1e-6);
    return t;
}

int VirtualClock::wait_tick_changes(uint32_t last, int n) {
    // With the clock never set, each change lands exactly on its tick's
    // boundary (the difference of two close times is exact), so when
    // nothing is due and no midnight comes between, the n-th change is found
    // at once, nudged on as waiting would nudge it.
    static const uint32_t Last_tick_of_day = static_cast<uint32_t>(std::floor(86400.0 * Ticks_per_second));
    if (n >= 2 && offset_ == 0 && ticks() == last && last + static_cast<uint32_t>(n) <= Last_tick_of_day) {
        const uint32_t final_from = last + static_cast<uint32_t>(n) - 1;
        double day_start = split(t_).midnight;
        double t = std::max(t_, day_start + (static_cast<double>(final_from) + 1) / Ticks_per_second);
        while (ticks_at(t) == final_from) t = std::max(t, t + 1e-6);
        if (t < due_) {
            t_ = t;
            return n;
        }
    }
    for (int passed = 1;; ++passed) {
        double t = quiet_change(last, t_);
        // Something due on the way: this change is waited as usual, and
        // the waiter looks at what it brought.
        if (passed >= n || t >= due_) {
            wait_tick_change(last);
            return passed;
        }
        t_ = t;
        last = ticks();
    }
}

void VirtualClock::at(double when, std::function<void()> action) {
    actions_.emplace(when, std::move(action));
    due_ = std::min(due_, when);
}

void VirtualClock::stop_at(double at) {
    stop_at_ = at;
    find_due();
}

void VirtualClock::find_due() { due_ = actions_.empty() ? stop_at_ : std::min(stop_at_, actions_.begin()->first); }

void VirtualClock::advance_to(double target) {
    for (;;) {
        auto it = actions_.begin();
        double limit = std::min(target, stop_at_);
        if (it == actions_.end() || it->first > limit) break;
        if (it->first > t_) t_ = it->first;
        auto action = std::move(it->second);
        actions_.erase(it);
        find_due();
        action();
    }
    if (target > stop_at_) {
        t_ = std::max(t_, stop_at_);
        throw Stop{};
    }
    t_ = std::max(t_, target);
}

}  // namespace sim
