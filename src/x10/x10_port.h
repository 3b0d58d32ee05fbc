#pragma once
// Register access of the printer-port X-10 interface.
#include <cstdint>

struct Controller;

// The interface as the health report and the system log name it.
inline constexpr char X10_device[] = "X-10 interface";

uint8_t x10_read(Controller& c, int port);
void x10_write(Controller& c, int port, uint8_t value);
// Wait until status bit 3 reads `high`. The wait is bounded: false after
// about three seconds without the interface answering, and the interface
// then counts as not answering; while it does, a wait is a short try of a
// quarter of a second. The line going down again completes a handshake: the
// interface answers again.
bool x10_wait_status(Controller& c, bool high, void (*each_read)(Controller&) = nullptr);
// Whether a command (or, with `poll`, the monitor's poll) may wait on the
// interface now: always while it answers; while it does not, once a second
// (the try is then recorded). Commands and polls are tried on clocks of
// their own, so that a poll never uses up the try of a command that comes
// just after it.
bool x10_may_wait(Controller& c, bool poll = false);
