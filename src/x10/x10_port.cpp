// Register access of the printer-port X-10 interface, the bounded handshake
// wait, and whether the interface is answering.
#include "clock/timecalc.h"
#include "health/health.h"
#include "state/controller.h"
#include "x10/x10_port.h"

namespace {

// Reads without a pause first, then one per clock tick, up to about 3 s.
// The fast reads cover an interface that answers within some tens of
// milliseconds (a port read takes about a microsecond) at full speed.
constexpr int Fast_reads = 50000;
constexpr int Slow_reads = 55;
// A try of an interface that stopped answering: one read at once, then one
// a tick for five ticks, about a quarter of a second: time for an interface
// that first puts a symbol on the power line, and little enough for a
// control cycle to spend every second.
constexpr int Try_fast_reads = 1;
constexpr int Try_slow_reads = 5;
// While the interface does not answer, commands try it at most this often,
// and so does the monitor's poll (from the start of one try to the start
// of the next).
constexpr float Try_every_seconds = 1;

void not_answering(Controller& c) {
    X10State& x = c.x10;
    x.X10_status_text = "x? ";
    if (x.X10_silent_flag == 1) return;
    x.X10_silent_flag = 1;
    x.X10_silent_since = clock_seconds(c);
    x.X10_silent_date = date_text(c);
    x.X10_last_try = x.X10_last_poll_try = x.X10_silent_since;
    note_health(c, X10_device, health::Not_answering);
}

void answering(Controller& c) {
    X10State& x = c.x10;
    if (x.X10_silent_flag == 0) return;
    x.X10_silent_flag = 0;
    x.X10_status_text = "x10";
    note_health(c, X10_device, health::Ok);
}

}  // namespace

uint8_t x10_read(Controller& c, int port) { return c.io.ports->in(static_cast<uint16_t>(port)); }

void x10_write(Controller& c, int port, uint8_t value) { c.io.ports->out(static_cast<uint16_t>(port), value); }

bool x10_wait_status(Controller& c, bool high, void (*each_read)(Controller&)) {
    bool trying = c.x10.X10_silent_flag == 1;
    int fast = trying ? Try_fast_reads : Fast_reads;
    int reads = fast + (trying ? Try_slow_reads : Slow_reads);
    for (int i = 0; i < reads; ++i) {
        if (i >= fast) wait_ticks(c, 1);
        bool bit = (x10_read(c, c.x10.X10_status_port) >> 3) & 1;
        if (each_read) each_read(c);
        if (bit == high) {
            if (!high) answering(c);
            return true;
        }
    }
    not_answering(c);
    return false;
}

bool x10_may_wait(Controller& c, bool poll) {
    X10State& x = c.x10;
    if (x.X10_silent_flag == 0) return true;
    float& last = poll ? x.X10_last_poll_try : x.X10_last_try;
    float now = clock_seconds(c);
    if (seconds_between(last, now) < Try_every_seconds) return false;
    last = now;
    return true;
}
