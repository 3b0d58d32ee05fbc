// The simulated bus: each port read reaches the device that claims it, also
// after devices come and go between reads of the same port.
#include <gtest/gtest.h>

#include "platform/sim/bus.h"

namespace {

class Answers : public sim::BusDevice {
public:
    Answers(uint16_t port, uint8_t value) : port_(port), value_(value) {}
    bool claims(uint16_t port) const override { return port == port_; }
    uint8_t in(uint16_t) override { return value_; }
    void out(uint16_t, uint8_t value) override { written = value; }
    int written = -1;

private:
    uint16_t port_;
    uint8_t value_;
};

}  // namespace

TEST(SimBus, EachReadReachesTheDeviceOnTheBusNow) {
    sim::Bus bus;
    Answers first(0x201, 1), second(0x201, 2), other(0x300, 3);
    bus.attach(&first);
    bus.attach(&other);
    EXPECT_EQ(bus.in(0x201), 1);
    EXPECT_EQ(bus.in(0x201), 1);
    EXPECT_EQ(bus.in(0x300), 3);
    EXPECT_EQ(bus.in(0x378), 255);  // nobody there
    bus.out(0x300, 9);
    EXPECT_EQ(other.written, 9);
    EXPECT_EQ(bus.in(0x201), 1);
    bus.detach(&first);
    EXPECT_EQ(bus.in(0x201), 255);
    bus.attach(&second);
    EXPECT_EQ(bus.in(0x201), 2);
    bus.out(0x201, 7);
    EXPECT_EQ(second.written, 7);
    EXPECT_EQ(first.written, -1);
}
