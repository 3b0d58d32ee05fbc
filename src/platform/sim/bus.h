#pragma once
// The emulated I/O bus of the simulated house, and the interface board on it.
#include <cstdint>
#include <vector>

#include "platform/ports.h"
#include "platform/sim/recording.h"

namespace sim {

class VirtualClock;

// One device on the emulated bus.
class BusDevice {
public:
    virtual ~BusDevice() = default;
    virtual bool claims(uint16_t port) const = 0;
    virtual uint8_t in(uint16_t port) = 0;
    virtual void out(uint16_t port, uint8_t value) = 0;
};

// A read of an I/O port on the PC's bus takes about this long.
constexpr double Port_read_seconds = 1e-6;

// The I/O bus: unmapped addresses read 255 and writes vanish. With a
// virtual clock, every read lets Port_read_seconds pass on it, so a loop
// that reads a port lasts as long as it would on the PC.
class Bus : public Ports {
public:
    explicit Bus(VirtualClock* clock = nullptr) : clock_(clock) {}
    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;
    void attach(BusDevice* device) {
        devices_.push_back(device);
        last_device_ = nullptr;
    }
    void detach(BusDevice* device);

private:
    BusDevice* device_for(uint16_t port);

    VirtualClock* clock_;
    std::vector<BusDevice*> devices_;
    // The port read or written last and the device that claimed it: a
    // loop reads one port thousands of times. Forgotten when a device
    // comes or goes: a device changes what it claims only off the bus.
    uint16_t last_port_ = 0;
    BusDevice* last_device_ = nullptr;
};

// The interface board at 896: a latch that reads back the last byte
// written, and the sensor input at 897 that the house sets.
class Board : public BusDevice {
public:
    explicit Board(Sink sink) : sink_(std::move(sink)) {}
    bool claims(uint16_t port) const override { return port == 896 || port == 897; }
    uint8_t in(uint16_t port) override { return port == 896 ? latch_ : sensors_; }
    void out(uint16_t port, uint8_t value) override;
    uint8_t latch() const { return latch_; }
    void set_latch(uint8_t v) { latch_ = v; }
    void set_sensors(uint8_t v) { sensors_ = v; }
    uint8_t sensors() const { return sensors_; }

private:
    Sink sink_;
    uint8_t latch_ = 0;
    uint8_t sensors_ = 255;
};

}  // namespace sim
