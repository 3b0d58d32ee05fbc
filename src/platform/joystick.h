#pragma once
// Game port: the four resistive inputs, read as the BIOS joystick service
// reads them.
#include <array>
#include <cstdint>

class Joystick {
public:
    virtual ~Joystick() = default;
    // The counts of joystick A X, A Y, B X and B Y, 0..Game_port_count_limit;
    // 0 for an input that does not answer (open circuit, no game port).
    virtual std::array<int16_t, 4> read() = 0;
};

// The largest count an input can give: the most a 16-bit register holds.
constexpr int Game_port_count_limit = 32767;
