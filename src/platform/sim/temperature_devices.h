#pragma once
// The simulated house's temperature hardware: the game port with its four
// thermistors, and the CIO-DAS08/Jr A/D card with four LM335 sensors.
#include <array>
#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "platform/game_port.h"
#include "platform/sim/bus.h"

namespace sim {

// The game port at 0x201: a write fires the four one-shots, and each keeps
// its bit (bits 0..3) set for its count of reads. The button bits 4..7 read
// 1 (no button pressed). A count of 0 is an open input.
class GamePort : public BusDevice {
public:
    bool claims(uint16_t port) const override { return port == Game_port; }
    uint8_t in(uint16_t port) override;
    void out(uint16_t, uint8_t) override { left_ = counts; }
    // Joystick A X, A Y, B X, B Y: channels 1, 2, 3, 4 of the thermistors.
    std::array<int, 4> counts{};

private:
    std::array<int, 4> left_{};
};

// The CIO-DAS08/Jr at 816: +0 low byte (the result's four low bits in its
// upper half), +1 high byte (the eight high bits) when read and the start of
// a conversion when written, +2 the input select (bits 0..2) when written
// and the status (bit 7 busy, bits 0..2 the input selected) when read. A
// conversion is busy for `conversion_reads` status reads. Inputs 0..3 carry
// the LM335 sensors; the others read 0 V.
class ADCard : public BusDevice {
public:
    static constexpr uint16_t Base = 816;

    // One sensor as the converter sees it: the count at 0 degrees F and the
    // counts per degree.
    struct Sensor {
        double counts_at_zero, counts_per_degree;
    };
    // The degrees F a sensor (input 0..3) sees, asked at every conversion.
    using Degrees = std::function<double(int input)>;

    ADCard(const std::array<Sensor, 4>& sensors, Degrees degrees) : sensors_(sensors), degrees_(std::move(degrees)) {}

    bool claims(uint16_t port) const override { return port >= Base && port <= Base + 2; }
    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;

    // Status reads that find a conversion busy.
    int conversion_reads = 3;
    // A card that never finishes a conversion.
    bool stuck = false;
    // The status register reports this input (0..7) whatever is selected;
    // -1 reports the input selected.
    int reported_input = -1;

private:
    std::array<Sensor, 4> sensors_;
    Degrees degrees_;
    int selected_ = 0;
    int busy_reads_ = 0;
    int result_ = 0;
};

// Sensors on inputs 0..3 that match a calibration table exactly: rows of
// an offset (the count at 0 degrees F) and a slope (counts per degree).
template <class Row, size_t N> std::array<ADCard::Sensor, 4> sensors_as_calibrated(const Row (&table)[N]) {
    static_assert(N >= 4);
    std::array<ADCard::Sensor, 4> sensors{};
    for (size_t input = 0; input < 4; ++input) sensors[input] = {table[input].offset, table[input].slope};
    return sensors;
}

// Plausible degrees F for the sensors of the interactive simulated house
// (input 0 outside, 1 second floor, 2 first floor, 3 basement) from the date
// and the time of day: the seasons and the sun move them slowly, the house
// less than the outside.
double weather_degrees(const ClockReading& now, int input);

}  // namespace sim
