/*
 * Routes each port access to the first attached device that claims the port, so the order of
 * attaching decides when claims overlap.
 */
#include "platform/sim/bus.h"

#include <algorithm>
#include <string>

#include "platform/sim/virtual_clock.h"

namespace sim {

uint8_t Bus::in(uint16_t port) {
    if (clock_) clock_->pass(Port_read_seconds);
    for (BusDevice* d : devices_)
        if (d->claims(port)) return d->in(port);
    return 255;
}

void Bus::out(uint16_t port, uint8_t value) {
    for (BusDevice* d : devices_)
        if (d->claims(port)) return d->out(port, value);
}

// Drops every entry for this device, or nothing if it was not attached.
void Bus::detach(BusDevice* device) { devices_.erase(std::remove(devices_.begin(), devices_.end(), device), devices_.end()); }

void Board::out(uint16_t port, uint8_t value) {
    if (port != 896) return;  // the sensor input takes no writes
    latch_ = value;
    std::string bits;
    // Highest bit first: 5 is recorded as BOARD 00000101.
    for (int b = 7; b >= 0; --b) bits += (value >> b & 1) ? '1' : '0';
    sink_("BOARD " + bits);
}

}  // namespace sim
