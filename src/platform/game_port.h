#pragma once
// The PC game port at 0x201 read through the I/O ports, as the BIOS joystick
// service reads it: a write fires the four one-shots, and each input's count
// is the number of reads of the port that still find its bit (bits 0..3) set.
//
// One count is one read of port 0x201, about a microsecond on an ISA bus:
// the thermistor calibration in TEMP.INI is made against counts of that
// size, so a game port on a faster or slower bus needs a new calibration.
// The reading ends when every bit has dropped or after
// Game_port_count_limit + 1 reads (about 33 ms); an input still set then
// reads 0.
#include "platform/joystick.h"
#include "platform/ports.h"

constexpr uint16_t Game_port = 0x201;

class GamePortJoystick : public Joystick {
public:
    explicit GamePortJoystick(Ports& ports) : ports_(ports) {}
    std::array<int16_t, 4> read() override;

private:
    Ports& ports_;
};
