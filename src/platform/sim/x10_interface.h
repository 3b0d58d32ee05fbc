#pragma once
// The emulated printer-port X-10 interface: three registers at one of the
// printer-port addresses. It answers the controller's probe, takes commands
// symbol by symbol with the strobe handshake and records each complete one,
// and hands received codes to the monitor poll.
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "platform/sim/bus.h"
#include "platform/sim/recording.h"

namespace sim {

class X10Interface : public BusDevice {
public:
    explicit X10Interface(Sink sink) : sink_(std::move(sink)) {}

    // The data register's address (0x278, 0x378 or 0x3BC); status and
    // control follow it. A fresh address also makes the interface answer
    // again after silent().
    void set_address(uint16_t address);
    uint16_t address() const { return base_; }

    bool claims(uint16_t port) const override { return port >= base_ && port <= base_ + 2; }
    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;

    // A code heard on the power line, for the next poll: house 0..15, key
    // 0..31.
    void receive(int house, int key) { receive_raw(house + 16, key); }
    // The two 5-bit values exactly as the next poll reads them (the first
    // without 16 added presents a code that is not valid).
    void receive_raw(int first, int second) { pending_.push_back({first & 31, second & 31}); }
    size_t codes_waiting() const { return pending_.size(); }

    // Stop answering the handshake: the interface line stays low.
    void silent() {
        silent_ = true;
        line_ = false;
    }

private:
    uint8_t status() const;
    void control(uint8_t value);
    void symbol_done(int symbol);

    Sink sink_;
    uint16_t base_ = 0x378;
    uint8_t data_ = 0;
    uint8_t control_ = 0;
    bool silent_ = false;
    bool line_ = false;            // status bit 3, the interface's handshake line
    bool raised_sending_ = false;  // the line went up for a symbol sent
    std::vector<int> symbols_;     // of the command being sent
    // Receiving: the code being read and which of its two values.
    std::deque<std::pair<int, int>> pending_;
    std::pair<int, int> code_{0, 0};
    int part_ = 0;
};

}  // namespace sim
