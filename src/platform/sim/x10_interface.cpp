#include "platform/sim/x10_interface.h"

#include <string>

namespace sim {
namespace {

// Control register bits as the interface reads them.
constexpr uint8_t Strobe = 1, Read_select = 2, Send_mode = 4, Start = 8;
// Status register bits.
constexpr uint8_t Unused_lines = 0x07, Line = 0x08, Loopback = 0x40;

bool well_formed(const std::vector<int>& s) {
    return s[0] == 0 && s[1] == 0 && s[2] == 0 && s[3] == 31 && s[6] == 2 && s[9] == 2 && s[4] == s[7];
}

}  // namespace

void X10Interface::set_address(uint16_t address) {
    base_ = address;
    silent_ = false;
    line_ = false;
    symbols_.clear();
    part_ = 0;
}

uint8_t X10Interface::in(uint16_t port) { return port == base_ + 1 ? status() : 255; }

void X10Interface::out(uint16_t port, uint8_t value) {
    if (port == base_) data_ = value;
    else if (port == base_ + 2) control(value);
}

uint8_t X10Interface::status() const {
    // Data bit 0 is looped back to status bit 6: that is what the probe sees
    // change between its two data bytes.
    uint8_t s = Unused_lines | ((data_ & 1) ? Loopback : 0);
    if (line_) s |= Line;
    int value = 0;
    bool high_bits = false;
    if (line_ && !raised_sending_) {
        value = part_ == 0 ? code_.first : code_.second;
        high_bits = !(control_ & Read_select);
    }
    // Read select high presents value bits 0, 1 and 2 (inverted) on status
    // bits 4, 5 and 7; low presents bits 3 and 4 on status bits 4 and 5.
    int b4 = high_bits ? value >> 3 & 1 : value & 1;
    int b5 = high_bits ? value >> 4 & 1 : value >> 1 & 1;
    int b7 = high_bits ? 1 : 1 - (value >> 2 & 1);
    return static_cast<uint8_t>(s | b4 << 4 | b5 << 5 | b7 << 7);
}

void X10Interface::control(uint8_t value) {
    control_ = value;
    if (value & Start) {
        // The opening pulse of a command: whatever was half sent is dropped.
        symbols_.clear();
        line_ = false;
        part_ = 0;
        return;
    }
    if (silent_) return;
    bool strobe_low = !(value & Strobe);
    if (strobe_low && !line_) {
        line_ = true;
        raised_sending_ = value & Send_mode;
        if (!raised_sending_ && part_ == 0) {
            // A poll begins: the oldest code heard, or none (no valid bit).
            code_ = {0, 0};
            if (!pending_.empty()) {
                code_ = pending_.front();
                pending_.pop_front();
            }
        }
    } else if (!strobe_low && line_) {
        line_ = false;
        if (raised_sending_) symbol_done(data_ & 31);
        else part_ = 1 - part_;
    }
}

void X10Interface::symbol_done(int symbol) {
    part_ = 0;
    symbols_.push_back(symbol);
    if (symbols_.size() < 10) return;
    const std::vector<int>& s = symbols_;
    std::string line = "X10 ";
    if (well_formed(s)) {
        line += std::to_string(s[4]) + " " + std::to_string(s[5]) + " " + std::to_string(s[8]);
    } else {
        line += "garbled";
        for (int v : s) line += " " + std::to_string(v);
    }
    sink_(line);
    symbols_.clear();
}

}  // namespace sim
