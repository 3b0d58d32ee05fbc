/*
 * Routes each port access to the first attached device that claims the port, trying the last match
 * before searching. The board turns a write to its latch into a recorded line of bits.
 */
#include "platform/sim/bus.h"

#include <algorithm>
#include <string>

#include "platform/sim/virtual_clock.h"

namespace sim {

BusDevice* Bus::device_for(uint16_t port) {
    if (last_device_ && port == last_port_) return last_device_;
    for (BusDevice* d : devices_)
        if (d->claims(port)) {
            last_port_ = port;
            return last_device_ = d;
        }
    return nullptr;
}

uint8_t Bus::in(uint16_t port) {
    if (clock_) clock_->pass(Port_read_seconds);
    BusDevice* d = device_for(port);
    return d ? d->in(port) : 255;
}

void Bus::out(uint16_t port, uint8_t value) {
    if (BusDevice* d = device_for(port)) d->out(port, value);
}

void Bus::detach(BusDevice* device) {
    devices_.erase(std::remove(devices_.begin(), devices_.end(), device), devices_.end());
    // The remembered device may be the one leaving, and its pointer must not outlive it here.
    last_device_ = nullptr;
}

void Board::out(uint16_t port, uint8_t value) {
    if (port != 896) return;  // the sensor input takes no writes
    latch_ = value;
    std::string bits;
    // Highest bit first: 5 is recorded as "BOARD 00000101".
    for (int b = 7; b >= 0; --b) bits += (value >> b & 1) ? '1' : '0';
    sink_("BOARD " + bits);
}

}  // namespace sim
