#pragma once
// Direct I/O-port access: one byte in, one byte out.
#include <cstdint>

class Ports {
public:
    virtual ~Ports() = default;
    virtual uint8_t in(uint16_t port) = 0;
    virtual void out(uint16_t port, uint8_t value) = 0;
};
