// The floor of a simulated day: the least that any program showing the
// time on an 80x25 text page must do in each of the day's 87,391 cycles,
// in a process of its own: a clock reading, the clock line formatted into
// the page, the page diffed against the frame last shown (row by row, the
// changed cells of a changed row taken over), and one read of an input
// port. bench/rehearsal.py times it started the way it starts housesim and
// sets a quiet simulated day beside it.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int Rows = 25, Cols = 80, Row_bytes = Cols * 2;
constexpr double Ticks_per_second = 18.2065;
constexpr double Cycle_seconds = 18 / Ticks_per_second;          // the control cycle's pause
constexpr int Cycles = static_cast<int>(86400 / Cycle_seconds);  // 87,391

using Page = std::array<uint8_t, Rows * Row_bytes>;

// The devices behind interfaces, as a controller reaches them.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() = 0;  // seconds after midnight
};

class VirtualClock : public Clock {
public:
    double now() override { return seconds; }
    double seconds = 12 * 3600.0;
};

class Port {
public:
    virtual ~Port() = default;
    virtual uint8_t in() = 0;
};

class SensorPort : public Port {
public:
    uint8_t in() override { return 255; }
};

// The cells of `page` that differ from `shown`, taken over into it: what a
// renderer sends. Returns how many.
int diff_frame(const Page& page, Page& shown) {
    int changed = 0;
    for (int r = 0; r < Rows; ++r) {
        const uint8_t* now = page.data() + r * Row_bytes;
        uint8_t* was = shown.data() + r * Row_bytes;
        if (std::memcmp(now, was, Row_bytes) == 0) continue;
        for (int i = 0; i < Row_bytes; i += 2)
            if (now[i] != was[i] || now[i + 1] != was[i + 1]) {
                was[i] = now[i];
                was[i + 1] = now[i + 1];
                ++changed;
            }
    }
    return changed;
}

}  // namespace

int main() {
    VirtualClock virtual_clock;
    SensorPort sensor_port;
    // Reached through pointers the compiler cannot see through, as the
    // controller's platform is.
    Clock* volatile clock_device = &virtual_clock;
    Port* volatile port_device = &sensor_port;
    Clock* clock = clock_device;
    Port* port = port_device;

    static Page page, shown;
    for (size_t i = 0; i < page.size(); i += 2) {
        page[i] = shown[i] = ' ';
        page[i + 1] = shown[i + 1] = 7;
    }
    long changed = 0, sensors = 0;
    for (int cycle = 0; cycle < Cycles; ++cycle) {
        virtual_clock.seconds += Cycle_seconds;
        if (virtual_clock.seconds >= 86400) virtual_clock.seconds -= 86400;
        int s = static_cast<int>(clock->now());
        char line[16];
        std::snprintf(line, sizeof line, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
        uint8_t* cell = page.data() + (23 * Cols + 1) * 2;  // row 24, column 2
        for (int i = 0; i < 8; ++i) {
            cell[2 * i] = static_cast<uint8_t>(line[i]);
            cell[2 * i + 1] = 12;
        }
        changed += diff_frame(page, shown);
        sensors += port->in();
    }
    std::printf("%d cycles, %ld cells changed, sensor sum %ld\n", Cycles, changed, sensors);
}
