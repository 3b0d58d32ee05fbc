#include "portscan/portscan.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "page/attribute.h"

namespace {

constexpr uint8_t Text_attribute = attribute_of(Colour::grey);

std::string hex_digits(unsigned value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%X", value);
    return buf;
}

// Base 2, most significant first, without leading zeros: "0" for 0.
std::string bit_digits(uint8_t value) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + (value & 1)));
        value = static_cast<uint8_t>(value >> 1);
    } while (value != 0);
    return digits;
}

// Appends `bytes`; false, with the cause in `error`, when they could not
// all be written.
bool append_showbits(PortScan& s, const std::string& bytes, std::string& error) {
    errno = 0;
    if (s.io.files->append(Showbits_file, bytes)) return true;
    int cause = errno;
    error = std::string("cannot write ") + Showbits_file + ": " +
            (cause != 0 ? std::strerror(cause) : "the disk refused the write");
    return false;
}

void show_pair(PortScan& s, uint16_t address, uint8_t control, uint8_t sensor) {
    write_text(s.screen, s.cursor, hex_digits(address), Text_attribute);
    pad_to_zone(s.screen, s.cursor, Text_attribute);
    write_text(s.screen, s.cursor, bit_digits(control), Text_attribute);
    pad_to_zone(s.screen, s.cursor, Text_attribute);
    write_text(s.screen, s.cursor, bit_digits(sensor), Text_attribute);
    next_line(s.screen, s.cursor);
    s.io.console->present(s.screen);
}

}  // namespace

PortScan::PortScan(const ScanDevices& devices) : io(devices) { blank_page(screen); }

std::string showbits_line(uint16_t address, uint8_t control, uint8_t sensor) {
    return hex_digits(address) + "  control=" + bit_digits(control) + "  sensor=" + bit_digits(sensor);
}

bool run_port_scan(PortScan& s, std::string& error) {
    // The file is opened (and created) before the first port is read, so a
    // file that cannot be written stops the scan before it starts.
    if (!append_showbits(s, "", error)) return false;
    blank_page(s.screen);
    s.cursor = PageCursor{};
    s.io.console->present(s.screen);
    for (unsigned address = Port_scan_start; address <= Port_scan_last; address += 2) {
        uint16_t even = static_cast<uint16_t>(address);
        uint8_t control = s.io.ports->in(even);
        uint8_t sensor = s.io.ports->in(static_cast<uint16_t>(even + 1));
        show_pair(s, even, control, sensor);
        if (!append_showbits(s, showbits_line(even, control, sensor) + "\r\n", error)) return false;
    }
    return true;
}
