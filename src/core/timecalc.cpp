/*
 * Turns schedule times written as hours.minutes into seconds, and those into the compressed
 * seconds of auto test; reads the clock as numbers and text. Both waits end in one tick loop that
 * keeps screen and keys served.
 */
#include <cmath>
#include <cstdio>

#include "core/controller.h"

namespace {
const float Seconds_per_hour = 3600.0f;
const float Minutes_factor = 0.6f;  // 0.6000000238 as stored
const float Test_origin = 46800.0f;   // 13:00
const float Test_compression = 360.0f;
const float Seconds_per_day = 86400.0f;

std::string two(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}
}  // namespace

// Rounds down, not toward zero: -0.5 gives -1.
int basic_int(double x) { return static_cast<int>(std::floor(x)); }

long round_even(double x) { return static_cast<long>(std::nearbyint(x)); }

// The fraction holds minutes: 17.30 is 17 hours plus 0.30 / 0.6, half an hour, so about 63000.
float to_seconds(float t) {
    float h = std::floor(t);
    float f = t - std::trunc(t);
    double result = Seconds_per_hour * static_cast<double>(h) +
                    (static_cast<double>(f) / static_cast<double>(Minutes_factor)) * Seconds_per_hour;
    return static_cast<float>(result);
}

// 13:00 is test second 0, and six minutes shrink to one second: 63000 gives 45.
float to_test_seconds(float s) {
    return static_cast<float>((static_cast<double>(s) - Test_origin) / Test_compression);
}

float clock_seconds(Controller& c) {
    double s = c.io.clock->now().seconds;
    // The PC clock counts whole ticks.
    return static_cast<float>(std::floor(s * Ticks_per_second) / Ticks_per_second);
}

std::string time_text(Controller& c) {
    ClockReading r = c.io.clock->now();
    return two(r.hour) + ":" + two(r.minute) + ":" + two(r.second);
}

std::string date_text(Controller& c) {
    ClockReading r = c.io.clock->now();
    char year[8];
    std::snprintf(year, sizeof year, "%04d", r.year % 10000);
    return two(r.month) + "-" + two(r.day) + "-" + year;
}

std::string short_time_text(Controller& c) { return time_text(c).substr(0, 5); }

// A negative difference is taken as midnight passed, once at most: 86390 to 10 gives 20.
float seconds_between(float earlier, float later) {
    float d = later - earlier;
    return d < 0 ? d + Seconds_per_day : d;
}

void wait_ticks(Controller& c, int n) {
    // The screen is presented before each wait and keys are taken after it; for n of 0 neither
    // happens.
    for (int i = 0; i < n; ++i) {
        present_screen(c);
        c.io.clock->wait_tick_change(c.io.clock->ticks());
        take_key_presses(c);
    }
}

void wait_seconds(Controller& c, double seconds) {
    wait_ticks(c, static_cast<int>(round_even(seconds * Ticks_per_second)));
}
