#pragma once
// bitscan: every pair of I/O addresses from 0x20C to 0x3FF read once, the
// even address as a possible control-byte register and the odd one as its
// sensor-byte register, each pair shown and appended to "showbits" bit by
// bit, to find where an interface board answers.
#include <cstdint>
#include <string>

#include "page/page.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/ports.h"

constexpr uint16_t Port_scan_start = 0x20C;
constexpr uint16_t Port_scan_last = 0x3FE;  // the last pair is 0x3FE/0x3FF
constexpr int Port_scan_pairs = (Port_scan_last - Port_scan_start) / 2 + 1;
constexpr const char* Showbits_file = "showbits";

struct ScanDevices {
    Ports* ports = nullptr;
    Files* files = nullptr;
    Console* console = nullptr;
};

struct PortScan {
    explicit PortScan(const ScanDevices& devices);

    ScanDevices io;
    PageImage screen{};  // the page on the screen
    PageCursor cursor;
};

// The line of "showbits" for one pair, without its line end:
// "380  control=101  sensor=11111111".
std::string showbits_line(uint16_t address, uint8_t control, uint8_t sensor);

// Scan every pair, in order. False, with `error` naming the file and the
// cause, when "showbits" cannot be written; the scan ends there.
bool run_port_scan(PortScan& s, std::string& error);
