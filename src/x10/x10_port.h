#pragma once
// Register access of the printer-port X-10 interface.
#include <cstdint>

struct Controller;

uint8_t x10_read(Controller& c, int port);
void x10_write(Controller& c, int port, uint8_t value);
// Wait until status bit 3 reads `high`. The wait is bounded: false after
// about three seconds without the interface answering.
bool x10_wait_status(Controller& c, bool high, void (*each_read)(Controller&) = nullptr);
