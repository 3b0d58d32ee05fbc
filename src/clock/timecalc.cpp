#include <cmath>

#include "clock/timecalc.h"
#include "console/key_intake.h"
#include "console/screen.h"
#include "health/publisher.h"
#include "state/controller.h"

namespace {
const float Seconds_per_hour = 3600.0f;
const float Minutes_factor = 0.6f;   // 0.6000000238 as stored
const float Test_origin = 46800.0f;  // 13:00
const float Test_compression = 360.0f;
const float Seconds_per_day = 86400.0f;

void two_digits(char* out, int n) {
    out[0] = static_cast<char>('0' + n / 10 % 10);
    out[1] = static_cast<char>('0' + n % 10);
}

// The time and date texts of the clock's last reading, made again only when
// its second or its day has changed: the redraw, the alarm step and every
// log line ask for them.
struct ClockTexts {
    int hour = -1, minute = -1, second = -1;
    int year = -1, month = -1, day = -1;
    std::string time, date;

    const std::string& time_of(const ClockReading& r) {
        if (r.hour != hour || r.minute != minute || r.second != second) {
            char t[8] = {'0', '0', ':', '0', '0', ':', '0', '0'};
            two_digits(t, r.hour);
            two_digits(t + 3, r.minute);
            two_digits(t + 6, r.second);
            time.assign(t, sizeof t);
            hour = r.hour, minute = r.minute, second = r.second;
        }
        return time;
    }

    const std::string& date_of(const ClockReading& r) {
        if (r.year != year || r.month != month || r.day != day) {
            char d[10] = {'0', '0', '-', '0', '0', '-', '0', '0', '0', '0'};
            two_digits(d, r.month);
            two_digits(d + 3, r.day);
            int y = r.year % 10000;
            two_digits(d + 6, y / 100);
            two_digits(d + 8, y % 100);
            date.assign(d, sizeof d);
            year = r.year, month = r.month, day = r.day;
        }
        return date;
    }
};

// Kept by value, so any clock and any controller may share it.
ClockTexts& clock_texts() {
    static ClockTexts texts;
    return texts;
}
}  // namespace

int basic_int(double x) { return static_cast<int>(std::floor(x)); }

long round_even(double x) { return static_cast<long>(std::nearbyint(x)); }

float to_seconds(float t) {
    float h = std::floor(t);
    float f = t - std::trunc(t);
    double result = Seconds_per_hour * static_cast<double>(h) +
                    (static_cast<double>(f) / static_cast<double>(Minutes_factor)) * Seconds_per_hour;
    return static_cast<float>(result);
}

float to_test_seconds(float s) { return static_cast<float>((static_cast<double>(s) - Test_origin) / Test_compression); }

float clock_seconds(Controller& c) {
    // The PC clock counts whole ticks.
    return static_cast<float>(c.io.clock->ticks() / Ticks_per_second);
}

std::string time_text(Controller& c) { return clock_texts().time_of(c.io.clock->now()); }

std::string date_text(Controller& c) { return clock_texts().date_of(c.io.clock->now()); }

std::string short_time_text(Controller& c) { return time_text(c).substr(0, 5); }

TimeAndDate time_and_date(Controller& c) {
    ClockReading r = c.io.clock->now();
    ClockTexts& texts = clock_texts();
    return {texts.time_of(r), texts.date_of(r)};
}

float seconds_between(float earlier, float later) {
    float d = later - earlier;
    return d < 0 ? d + Seconds_per_day : d;
}

int wait_ticks_or_key(Controller& c, int n) {
    if (n <= 0) return 0;
    present_screen(c);
    // A key already pending is served at the very next change.
    if (c.keys.any_pending) n = 1;
    // Every wait of the controller is a sign of life: a loop that hangs
    // anywhere else stops them.
    if (c.io.supervisor) c.io.supervisor->alive();
    if (c.publisher) c.publisher->alive();
    int passed = c.io.clock->wait_tick_changes(c.io.clock->ticks(), n);
    if (c.io.keyboard) c.io.keyboard->time_passed();
    if (c.io.remote_clear) take_remote_clear(c);
    take_key_presses(c);
    return passed;
}

void wait_ticks(Controller& c, int n) {
    while (n > 0) n -= wait_ticks_or_key(c, n);
}

void wait_seconds(Controller& c, double seconds) {
    wait_ticks(c, static_cast<int>(round_even(seconds * Ticks_per_second)));
}
