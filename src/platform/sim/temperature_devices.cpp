/*
 * Answers port reads and writes as the thermistor port and the A/D card would, and supplies
 * temperatures for a given time. A write starts a measurement and later reads count it down, so
 * progress depends on the number of reads, not on the clock.
 */
#include "platform/sim/temperature_devices.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {

uint8_t GamePort::in(uint16_t) {
    uint8_t bits = 0xF0;
    // A count of 2 keeps its bit set for two reads and clear from the third.
    for (int i = 0; i < 4; ++i)
        if (left_[i] > 0) {
            bits = static_cast<uint8_t>(bits | 1 << i);
            --left_[i];
        }
    return bits;
}

uint8_t ADCard::in(uint16_t port) {
    switch (port - Base) {
        // A result of 0xABC reads as 0xC0 here and 0xAB at the next port.
        case 0: return static_cast<uint8_t>((result_ & 0x0F) << 4);
        case 1: return static_cast<uint8_t>(result_ >> 4);
        default: {
            bool busy = stuck || busy_reads_ > 0;
            if (busy_reads_ > 0) --busy_reads_;
            int input = reported_input >= 0 ? reported_input : selected_;
            return static_cast<uint8_t>((busy ? 0x80 : 0) | (input & 7));
        }
    }
}

void ADCard::out(uint16_t port, uint8_t value) {
    if (port == Base + 2) selected_ = value & 7;
    if (port != Base + 1) return;
    // 0 V is the middle of the converter's bipolar range.
    double count = 2048;
    if (selected_ < 4) {
        const Sensor& s = sensors_[static_cast<size_t>(selected_)];
        count = s.counts_at_zero + s.counts_per_degree * degrees_(selected_);
    }
    // The temperature is fixed when the conversion starts, held to 12 bits.
    result_ = static_cast<int>(std::clamp(std::lround(count), 0L, 4095L));
    busy_reads_ = conversion_reads;
}

double weather_degrees(const ClockReading& now, int input) {
    constexpr double turn = 2 * std::numbers::pi;
    // -1 in mid-January, +1 in mid-July; -1 at 3:00, +1 at 15:00.
    double season = -std::cos(turn * ((now.month - 1) * 30.44 + now.day - 15) / 365.25);
    double sun = std::cos(turn * (now.seconds / 3600 - 15) / 24);
    switch (input) {
        case 0: return 52 + 25 * season + 9 * sun;
        case 1: return 70 + 8 * season + 3 * sun;
        case 2: return 68 + 4 * season + sun;
        default: return 58 + 6 * season;
    }
}

}  // namespace sim
