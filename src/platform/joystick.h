#pragma once
// Game port: the four resistive inputs as the BIOS joystick service reads them.
#include <array>

class Joystick {
public:
    virtual ~Joystick() = default;
    // The four axis counts; false when there is no game port.
    virtual bool read(std::array<int, 4>& axes) = 0;
};
