#pragma once
// A simulated house for the X-10 tests, and a tap that records every access
// to the printer-port addresses.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/screen.h"
#include "house/house.h"
#include "support/startup.h"
#include "support/workdir.h"

namespace x10test {

inline bool printer_port(uint16_t p) {
    for (uint16_t base : {0x278, 0x378, 0x3BC})
        if (p >= base && p <= base + 2) return true;
    return false;
}

// Stands on the bus in place of the house's interface and forwards to it
// (when it is at the address), writing down each access: "W 378 E0",
// "R 379".
class Tap : public sim::BusDevice {
public:
    explicit Tap(sim::X10Interface* inner) : inner_(inner) {}
    bool claims(uint16_t port) const override { return printer_port(port); }
    uint8_t in(uint16_t port) override {
        if (recording) log.push_back(hex("R", port));
        return inner_ && inner_->claims(port) ? inner_->in(port) : 255;
    }
    void out(uint16_t port, uint8_t value) override {
        if (recording) log.push_back(hex("W", port) + " " + hex2(value));
        if (inner_ && inner_->claims(port)) inner_->out(port, value);
    }
    // Writes only, reads dropped.
    std::vector<std::string> writes() const {
        std::vector<std::string> w;
        for (const std::string& l : log)
            if (l[0] == 'W') w.push_back(l);
        return w;
    }
    bool recording = true;
    std::vector<std::string> log;

private:
    static std::string hex(const char* what, uint16_t port) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s %X", what, port);
        return buf;
    }
    static std::string hex2(uint8_t v) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02X", v);
        return buf;
    }
    sim::X10Interface* inner_;
};

// Seconds of the day of a transcript line.
inline double when(const std::string& line) {
    int h, m;
    double s;
    std::sscanf(line.c_str(), "%d:%d:%lf", &h, &m, &s);
    return h * 3600.0 + m * 60.0 + s;
}

class X10Test : public ::testing::Test {
protected:
    WorkDir dir;
    sim::House house{2025, 3, 15, 12 * 3600.0};
    Controller& c = house.controller;

    std::string row(int r) const { return row_text(c.screen, 0, r); }
    std::string file(const char* name) const { return whole_file(name); }
    // The texts of the transcript lines with this tag, without the stamps.
    std::vector<std::string> texts(const std::string& tag) const {
        std::vector<std::string> out;
        for (const std::string& l : house.lines(tag)) out.push_back(l.substr(sim::Stamp_width));
        return out;
    }
};

}  // namespace x10test
